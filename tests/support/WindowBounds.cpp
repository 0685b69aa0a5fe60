/*
 * Maps both screen corners into the parent's client coordinates in one call.
 */
#include "WindowBounds.h"

TRect BoundsInParent(TControl& control) {
    RECT r;
    GetWindowRect(control.Handle(), &r);
    MapWindowPoints(nullptr, GetParent(control.Handle()), reinterpret_cast<POINT*>(&r), 2);
    return TRect::From(r);
}
