#pragma once

#include "controls/Control.h"

// Where a control's window stands in its parent's client area, as the
// system has it (not as the object remembers it).
TRect BoundsInParent(TControl& control);
