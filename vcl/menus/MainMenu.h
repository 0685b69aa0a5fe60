#pragma once

#include "menus/Menu.h"

// The menu bar of a form.
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* owner);
    // The window showing the bar, redrawn when an item changes.
    void SetWindow(HWND window) { window_ = window; }

private:
    HWND window_ = nullptr;
};
