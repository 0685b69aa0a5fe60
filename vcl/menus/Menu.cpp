/*
 * Routes commands and shortcut keys to the items of a menu tree.
 */
#include "menus/Menu.h"

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

bool TMenu::DispatchCommand(UINT command) {
    TMenuItem* item = items_->Find(command);
    // The root has a command number too, but it is no item to click.
    if (!item || item == items_)
        return false;
    item->Click();
    return true;
}

bool TMenu::IsShortCut(TShortCut shortCut) {
    TMenuItem* item = items_->FindShortCut(shortCut);
    if (!item)
        return false;
    item->Click();
    return true;
}
