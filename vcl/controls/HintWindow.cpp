/*
 * Keeps one tooltip window for many controls, made by the first Add, with each control registered
 * as a tool under its own window handle.
 */
#include "controls/HintWindow.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <commctrl.h>

namespace {
// Add and Remove must build the same hwnd and uId, as the tooltip finds a tool by that pair.
TTTOOLINFOW ToolFor(HWND control) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}
} // namespace

THintWindow::~THintWindow() {
    if (handle_)
        DestroyWindow(handle_);
}

void THintWindow::Add(HWND control, const std::string& hint) {
    if (!handle_) {
        handle_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!handle_)
            RaiseLastOSError("CreateWindowEx tooltips");
    }
    // An older tool of the control goes first, so a new hint replaces it instead of adding a
    // second.
    Remove(control);
    TTTOOLINFOW tool = ToolFor(control);
    std::wstring text = TextToWide(hint);
    tool.lpszText = text.data();
    SendMessageW(handle_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void THintWindow::Remove(HWND control) {
    if (!handle_)
        return;
    TTTOOLINFOW tool = ToolFor(control);
    SendMessageW(handle_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}
