#include "PostedCall.h"
#include <memory>
#include <windows.h>

namespace {
const UINT WM_CALL = WM_APP + 1;

LRESULT CALLBACK CallProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_CALL)
        return DefWindowProcA(window, msg, wParam, lParam);
    const std::unique_ptr<std::function<void()>> call(
        reinterpret_cast<std::function<void()>*>(lParam));
    (*call)();
    return 0;
}

HWND CallWindow() {
    static HWND window = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = CallProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TestPostedCall";
        RegisterClassA(&windowClass);
        return CreateWindowA("TestPostedCall", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    }();
    return window;
}
} // namespace

void PostCall(std::function<void()> call) {
    PostMessageA(CallWindow(), WM_CALL, 0,
                 reinterpret_cast<LPARAM>(new std::function<void()>(std::move(call))));
}
