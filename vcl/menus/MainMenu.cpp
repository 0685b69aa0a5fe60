/*
 * Sets up a menu bar and redraws it on item changes while its window exists.
 */
#include "menus/MainMenu.h"

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {
    Items()->MakeMenuBar();
    Items()->OnMenuChanged = [this] {
        if (window_ && IsWindow(window_))
            DrawMenuBar(window_);
    };
}
