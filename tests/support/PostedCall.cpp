/*
 * Delays calls until messages are handled, through one message-only window made on first use. That
 * window belongs to the thread that first needs it, and that thread's message loop runs the calls.
 * A posted call travels as a heap pointer in its message; a conditional one is asked by a timer.
 */
#include "PostedCall.h"
#include <memory>
#include <windows.h>

namespace {
const UINT WM_CALL = WM_APP + 1;
const UINT AskEvery = 20; // milliseconds

LRESULT CALLBACK CallProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    // A timer's id is its waiting call.
    if (msg == WM_TIMER) {
        reinterpret_cast<CallWhen*>(wParam)->Ask();
        return 0;
    }
    if (msg != WM_CALL)
        return DefWindowProcA(window, msg, wParam, lParam);
    // Takes over the function that PostCall allocated, so it is freed once it has run.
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

CallWhen::CallWhen(std::function<bool()> condition, std::function<void()> call)
    : condition_(std::move(condition)), call_(std::move(call)) {
    // The object's address is the timer's id, so the object must stay where it is.
    SetTimer(CallWindow(), reinterpret_cast<UINT_PTR>(this), AskEvery, nullptr);
}

CallWhen::~CallWhen() {
    if (!called_)
        KillTimer(CallWindow(), reinterpret_cast<UINT_PTR>(this));
}

void CallWhen::Ask() {
    if (called_ || !condition_())
        return;
    // Set before the call, which may handle messages itself: another tick then finds it done and
    // does not run it twice.
    called_ = true;
    KillTimer(CallWindow(), reinterpret_cast<UINT_PTR>(this));
    call_();
}
