#pragma once

#include "classes/Types.h"
#include <string>

// A menu item's key: a virtual key, with the shift keys held as flags above it.
using TShortCut = unsigned;
enum : TShortCut { scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };

TShortCut ShortCut(WORD key, TShiftState shift);
// As menus show it: "Ctrl+C", "F5", "Enter", "Del".
std::string ShortCutToText(TShortCut shortCut);
