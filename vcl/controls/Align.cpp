/*
 * Lays out children by carving strips off one shrinking rectangle, free. Top and bottom strips go
 * first and span the whole width; left and right ones then share the height between them, and
 * client-aligned slots get the remainder. Results are matched to slots by index, so the order of
 * placing does not change the order of the output.
 */
#include "controls/Align.h"
#include <algorithm>

namespace {
// The slots of one kind in the order that kind places them.
template <class Key>
std::vector<size_t> SlotsOf(const std::vector<TAlignSlot>& slots, TAlign kind, Key key) {
    std::vector<size_t> chosen;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].Align == kind && slots[i].Visible)
            chosen.push_back(i);
    // Slots with equal keys keep their order in the list, so a repeated layout does not swap them.
    std::stable_sort(chosen.begin(), chosen.end(), [&](size_t a, size_t b) {
        return key(slots[a].Bounds) < key(slots[b].Bounds);
    });
    return chosen;
}

TRect Placed(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}
} // namespace

std::vector<TRect> AlignedBounds(const TRect& client, const std::vector<TAlignSlot>& slots) {
    std::vector<TRect> bounds(slots.size());
    // Slots that no pass below picks, the hidden and unaligned ones, keep these bounds.
    for (size_t i = 0; i < slots.size(); ++i)
        bounds[i] = slots[i].Bounds;
    TRect free = client;
    for (size_t i : SlotsOf(slots, TAlign::Top, [](const TRect& r) { return r.Top; })) {
        bounds[i] = Placed(free.Left, free.Top, free.Width(), slots[i].Bounds.Height());
        // Heights are not cut to fit: two tops of 30 in a client 50 high leave free at -10, which
        // the later passes clamp to 0.
        free.Top += slots[i].Bounds.Height();
    }
    // The negated key puts the lowest first: bottoms 280 and 300 give -280 and -300, so 300 gets
    // the edge.
    for (size_t i : SlotsOf(slots, TAlign::Bottom, [](const TRect& r) { return -r.Bottom; })) {
        const int height = slots[i].Bounds.Height();
        bounds[i] = Placed(free.Left, free.Bottom - height, free.Width(), height);
        free.Bottom -= height;
    }
    for (size_t i : SlotsOf(slots, TAlign::Left, [](const TRect& r) { return r.Left; })) {
        bounds[i] =
            Placed(free.Left, free.Top, slots[i].Bounds.Width(), std::max(0, free.Height()));
        free.Left += slots[i].Bounds.Width();
    }
    for (size_t i : SlotsOf(slots, TAlign::Right, [](const TRect& r) { return -r.Right; })) {
        const int width = slots[i].Bounds.Width();
        bounds[i] = Placed(free.Right - width, free.Top, width, std::max(0, free.Height()));
        free.Right -= width;
    }
    // Free is not reduced here, so several client-aligned slots get the same rectangle.
    for (size_t i : SlotsOf(slots, TAlign::Client, [](const TRect&) { return 0; }))
        bounds[i] =
            Placed(free.Left, free.Top, std::max(0, free.Width()), std::max(0, free.Height()));
    return bounds;
}
