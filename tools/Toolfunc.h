#pragma once

#include "classes/Events.h"

class TMenuItem;
class TToolList;

// The external tools as the program shows them: their items after a menu's
// fixed ones, and their list loaded anew with a damaged store told to the user.

// Makes the menu's items after the first fixedCount one item per tool, in
// tool order: its caption the tool's name, its tag the tool number and
// onClick its handler. The items belong to the application.
void SetToolMenuItems(TMenuItem* menu, int fixedCount, const TToolList& tools,
                      const TNotifyEvent& onClick);
// Loads the list anew from the registry. A damaged store is shown to the
// user and loads as no tools.
void RefreshTools(TToolList& tools);
