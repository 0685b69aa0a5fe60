#pragma once

#include "classes/Component.h"
#include "menus/MenuItem.h"

// A menu component: a root item whose sub-items are the menu's items.
class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);

    TMenuItem* Items() const { return items_; }
    HMENU Handle() const { return items_->Handle(); }
    // Runs the click of the item with this command; false when none has it.
    bool DispatchCommand(UINT command);
    // Runs the click of the enabled item with this key; false when none has it.
    bool IsShortCut(TShortCut shortCut);

private:
    TMenuItem* items_;
};
