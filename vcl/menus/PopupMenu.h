#pragma once

#include "menus/Menu.h"

// A context menu. With AutoPopup a right click on a control that names it
// opens it; without, only Popup does.
class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);

    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool autoPopup) { autoPopup_ = autoPopup; }
    // Opens the menu at a screen point and runs the chosen item's click.
    void Popup(int x, int y);

private:
    bool autoPopup_ = true;
};
