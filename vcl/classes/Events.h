#pragma once

#include "classes/Object.h"
#include "classes/Types.h"
#include <functional>

// Events are plain members: assign a handler, or nullptr to detach it.
using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
// The wheel turned by delta (WHEEL_DELTA a notch, away from the user
// positive) at a screen point; a handler that sets handled scrolls nothing.
using TMouseWheelEvent = std::function<void(TObject* sender, TShiftState shift, int delta,
                                            TPoint position, bool& handled)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TContextPopupEvent = std::function<void(TObject* sender, TPoint position, bool& handled)>;

// Binds a member function of a form as an event handler.
template <class C, class R, class... A>
std::function<R(A...)> Bind(C* object, R (C::*method)(A...)) {
    return [object, method](A... args) -> R { return (object->*method)(args...); };
}
