#include "controls/HintWindow.h"
#include "sysutils/Exceptions.h"
#include <commctrl.h>

namespace {
TTTOOLINFOA ToolFor(HWND control) {
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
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
        handle_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!handle_)
            RaiseLastOSError("CreateWindowEx tooltips");
    }
    Remove(control);
    TTTOOLINFOA tool = ToolFor(control);
    std::string text = hint;
    tool.lpszText = text.data();
    SendMessageA(handle_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void THintWindow::Remove(HWND control) {
    if (!handle_)
        return;
    TTTOOLINFOA tool = ToolFor(control);
    SendMessageA(handle_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}
