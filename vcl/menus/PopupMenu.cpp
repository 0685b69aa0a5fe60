#include "menus/PopupMenu.h"

namespace {
// The window a popup menu belongs to: the active one, or, when the program
// has none (it is not in front), a hidden window of the menus' own.
HWND PopupOwner() {
    if (HWND active = GetActiveWindow())
        return active;
    static const HWND hidden = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                               nullptr, GetModuleHandleW(nullptr), nullptr);
    return hidden;
}
} // namespace

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::Popup(int x, int y) {
    HWND window = PopupOwner();
    const UINT command = TrackPopupMenu(Handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN,
                                        x, y, 0, window, nullptr);
    // Lets the menu close properly when the user clicks elsewhere.
    if (window)
        PostMessageW(window, WM_NULL, 0, 0);
    if (command)
        DispatchCommand(command);
}
