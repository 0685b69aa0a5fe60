#pragma once

#include "classes/Types.h"
#include <vector>

// What the alignment of one child needs to know.
struct TAlignSlot {
    TAlign Align = TAlign::None;
    bool Visible = true;
    TRect Bounds;
};

// Where the children go inside the client rectangle, one rectangle per slot:
// the top-aligned ones stack down from the top in the order of their tops,
// then the bottom ones up from the bottom, the left and the right ones
// inwards, and a client-aligned one takes what is left. Hidden and
// unaligned children keep their bounds.
std::vector<TRect> AlignedBounds(const TRect& client, const std::vector<TAlignSlot>& slots);
