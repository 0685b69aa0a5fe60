#include "menus/PopupMenu.h"
#include "forms/Application.h"

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::Popup(int x, int y) {
    HWND window = Application->ActiveWindow();
    const UINT command = TrackPopupMenu(Handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN,
                                        x, y, 0, window, nullptr);
    // Lets the menu close properly when the user clicks elsewhere.
    if (window)
        PostMessageA(window, WM_NULL, 0, 0);
    if (command)
        DispatchCommand(command);
}
