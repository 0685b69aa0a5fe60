#pragma once

#include "controls/Control.h"

// A control that paints itself, every pixel of the area it is asked for: no
// background is erased first, so nothing flickers.
class TCustomControl : public TControl {
public:
    using TControl::TControl;

protected:
    bool WndProc(TMessage& message) override;
    // Paints the part of the client area that needs it.
    virtual void Paint(HDC dc, const RECT& area) = 0;
};
