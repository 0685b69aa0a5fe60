/*
 * Holds the scroll state of one axis of a control and mirrors it to the window's standard scroll
 * bar. Requests arrive through ScrollMessage and new extents through Update; both end in
 * SetPosition, which clamps the position and moves the window's contents by the difference. The
 * state is kept without a window too; the system calls wait until there is a handle.
 */
#include "forms/ControlScrollBar.h"
#include <algorithm>

TControlScrollBar::TControlScrollBar(TControl& control, TScrollBarKind kind)
    : control_(control), kind_(kind) {}

bool TControlScrollBar::IsScrollBarVisible() const {
    if (!control_.HandleAllocated())
        return false;
    const LONG style = GetWindowLongW(control_.Handle(), GWL_STYLE);
    return (style & (kind_ == TScrollBarKind::Horizontal ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

void TControlScrollBar::SetPosition(int position) {
    // A range of 500 and a page of 200 allow 0 to 300. Content that fits allows 0 alone, so it
    // returns to its origin.
    position = std::clamp(position, 0, std::max(0, range_ - page_));
    const int delta = position_ - position;
    if (delta == 0)
        return;
    position_ = position;
    if (!control_.HandleAllocated())
        return;
    HWND window = control_.Handle();
    SetScrollPos(window, Bar(), position_, TRUE);
    const bool horizontal = kind_ == TScrollBarKind::Horizontal;
    ScrollWindowEx(window, horizontal ? delta : 0, horizontal ? 0 : delta, nullptr, nullptr,
                   nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void TControlScrollBar::Update(int range, int page) {
    range_ = std::max(0, range);
    page_ = std::max(0, page);
    // Clamps the old position to the new extents first, so that nPos below is already valid.
    SetPosition(position_);
    if (!control_.HandleAllocated())
        return;
    SCROLLINFO info{sizeof info};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The system counts nMax as part of the range, so 500 pixels end at 499.
    info.nMax = range_ - 1;
    info.nPage = static_cast<UINT>(page_);
    info.nPos = position_;
    if (info.nMax == shown_.nMax && info.nPage == shown_.nPage && info.nPos == shown_.nPos)
        return;
    shown_ = info;
    // Showing or hiding the bar resizes the client area at once.
    SetScrollInfo(control_.Handle(), Bar(), &info, TRUE);
}

void TControlScrollBar::ScrollMessage(WORD code) {
    switch (code) {
    case SB_LINEUP:
        SetPosition(position_ - Increment);
        break;
    case SB_LINEDOWN:
        SetPosition(position_ + Increment);
        break;
    case SB_PAGEUP:
        SetPosition(position_ - page_);
        break;
    case SB_PAGEDOWN:
        SetPosition(position_ + page_);
        break;
    case SB_TOP:
        SetPosition(0);
        break;
    case SB_BOTTOM:
        // Beyond the last valid place; SetPosition brings it back to the range less the page.
        SetPosition(range_);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The 32-bit place; the message carries only 16 bits of it.
        SCROLLINFO info{sizeof info};
        info.fMask = SIF_TRACKPOS;
        if (control_.HandleAllocated() && GetScrollInfo(control_.Handle(), Bar(), &info))
            SetPosition(info.nTrackPos);
        break;
    }
    default:
        break;
    }
}
