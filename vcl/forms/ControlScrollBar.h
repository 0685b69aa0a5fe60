#pragma once

#include "controls/Control.h"

enum class TScrollBarKind { Horizontal, Vertical };

// One of the automatic scroll bars of a control whose content may be larger
// than its client area: how far the content reaches on one axis and how far
// it is scrolled. Scrolling moves the control's children together with its
// painted pixels; the bar shows only while the content does not fit.
class TControlScrollBar {
public:
    TControlScrollBar(TControl& control, TScrollBarKind kind);

    TScrollBarKind Kind() const { return kind_; }
    int Range() const { return range_; }
    int Position() const { return position_; }
    // Scrolls to the position, kept between 0 and the range less the client extent.
    void SetPosition(int position);
    // What one step of an arrow, of the arrow keys or of the wheel scrolls.
    static constexpr int Increment = 16;
    bool IsScrollBarVisible() const;

    // Takes the content's extent and the client area's on this axis anew;
    // the bar shows while the range exceeds the page, and the position stays
    // within them.
    void Update(int range, int page);
    // A scroll request (SB_LINEUP, SB_PAGEDOWN, SB_THUMBTRACK, SB_TOP, ...)
    // from the bar itself or from keys that scroll like it.
    void ScrollMessage(WORD code);

private:
    int Bar() const { return kind_ == TScrollBarKind::Horizontal ? SB_HORZ : SB_VERT; }

    TControl& control_;
    TScrollBarKind kind_;
    int range_ = 0;
    int page_ = 0;
    int position_ = 0;
    // What the system's bar was last given, which it need not be given again.
    SCROLLINFO shown_{};
};
