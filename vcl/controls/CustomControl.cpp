/*
 * Answers the erase message itself, so the background stays undrawn, and turns each paint request
 * into one Paint call between BeginPaint and EndPaint.
 */
#include "controls/CustomControl.h"
#include "classes/ScopeExit.h"

bool TCustomControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND:
        message.Result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        const TScopeExit end([&] { EndPaint(Handle(), &paint); });
        Paint(dc, paint.rcPaint);
        return true;
    }
    default:
        return TControl::WndProc(message);
    }
}
