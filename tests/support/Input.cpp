/*
 * Makes mouse and keyboard input with SendInput and SetCursorPos, so it reaches windows through
 * the system's queues and not as messages sent to them. The Send functions hold the sequences once
 * and take the way of waiting as a parameter. The functions for a thread with windows pass
 * PumpFor, which handles messages between steps, while the User functions pass a plain sleep and
 * rely on another thread to handle them. Points come in as client coordinates and are turned into
 * screen ones just before use.
 */
#include "Input.h"
#include "MessagePump.h"
#include "sysutils/SysUtils.h"
#include <functional>
#include <iterator>
#include <vector>

namespace {
// The movement fields stay zero, so a button goes down or up wherever the pointer is; callers must
// move it first.
void SendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

void SendKey(WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// A heldKey of 0 means none. The key gets its own wait before the button, and the last wait gives
// the window time to act on the click.
void SendClick(HWND window, POINT client, bool right, bool twice, WORD heldKey,
               const std::function<void(int)>& wait) {
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    wait(50);
    if (heldKey) {
        SendKey(heldKey, 0);
        wait(50);
    }
    // No wait between the two clicks, so that they fall within the system's double-click time.
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        SendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
        SendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
    }
    if (heldKey)
        SendKey(heldKey, KEYEVENTF_KEYUP);
    wait(200);
}

void SendChord(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    // Released in reverse, as a hand does: {VK_MENU, 'H'} gives Alt down, H down, H up, Alt up.
    // One SendInput call keeps other input from getting in between.
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void MoveTo(HWND window, POINT client) {
    ClientToScreen(window, &client);
    SetCursorPos(client.x, client.y);
}

void SendMove(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    // SetCursorPos makes no input of its own under every system.
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof move);
}

// True when any window of that thread has the capture, not just this one; false also when the
// thread's state cannot be read.
bool ThreadHasCapture(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
           info.hwndCapture;
}

// With the button down, a control that captures the mouse only once it is
// moved past the drag threshold inside it (Wine's list view) is nudged there
// until it does: moves the window's thread has not yet taken are merged into
// the next, and one outside the control never reaches it.
void AwaitDragStart(HWND window, POINT from, const std::function<void(int)>& wait) {
    const int dx = 2 * GetSystemMetrics(SM_CXDRAG), dy = 2 * GetSystemMetrics(SM_CYDRAG);
    for (int nudge = 0; nudge < 100 && !ThreadHasCapture(window); ++nudge) {
        // The two places alternate so that each nudge is a real move: with a threshold of 4 pixels
        // they are 8 and 16 away from the start. After 100 nudges, about 3 seconds, the drag goes
        // on without capture.
        POINT inside{from.x + dx * (1 + nudge % 2), from.y + dy * (1 + nudge % 2)};
        ClientToScreen(window, &inside);
        SendMove(inside);
        wait(30);
    }
}

// Moves past the system's drag threshold in steps, as a hand does.
void SendDrag(HWND window, POINT from, HWND target, POINT to,
              const std::function<void(int)>& wait) {
    MoveTo(window, from);
    wait(50);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    wait(50);
    AwaitDragStart(window, from, wait);
    POINT start = from, end = to;
    ClientToScreen(window, &start);
    ClientToScreen(target, &end);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing loses no more than a fraction of a pixel per step, and the
        // last step lands exactly on the end: over 25 pixels the steps are 2, 5, 7 and so on up to
        // 25.
        SendMove(POINT{start.x + (end.x - start.x) * i / steps,
                       start.y + (end.y - start.y) * i / steps});
        wait(30);
    }
    SendMouse(MOUSEEVENTF_LEFTUP);
    wait(200);
}

void Wait(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}
} // namespace

void ClickAt(HWND window, POINT client, bool right, bool twice, WORD heldKey) {
    SendClick(window, client, right, twice, heldKey, PumpFor);
}

void WheelAt(HWND window, POINT client, int notches, WORD heldKey) {
    MoveTo(window, client);
    PumpFor(50);
    if (heldKey)
        SendKey(heldKey, 0);
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // Turning towards the user is a negative amount carried in an unsigned field: -1 notch is
    // -120, stored as 0xFFFFFF88.
    wheel.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
    SendInput(1, &wheel, sizeof wheel);
    if (heldKey)
        SendKey(heldKey, KEYEVENTF_KEYUP);
    PumpFor(150);
}

void DragAt(HWND window, POINT from, POINT to) {
    SendDrag(window, from, window, to, PumpFor);
}

void PressKey(WORD key) {
    PressChord({key});
}

void PressChord(std::initializer_list<WORD> keys) {
    SendChord(keys);
    PumpFor(100);
}

testing::AssertionResult AwaitForeground(HWND window) {
    // Wine leaves a window that is already the foreground one where it is in
    // the z-order, which may be under another: in front means on top too.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    const auto caption = [](HWND shown) {
        wchar_t text[256] = L"";
        GetWindowTextW(shown, text, 256);
        return "\"" + WideToText(text) + "\"";
    };
    // The captions are for the failure message; success is judged by the window handle, so two
    // windows with equal captions are not confused.
    return AwaitState(
        caption(window) + " in front", [&] { return GetForegroundWindow() == window; },
        [&] { return caption(GetForegroundWindow()) + " in front"; });
}

void UserClickAt(HWND window, POINT client, bool right) {
    SendClick(window, client, right, false, 0, Wait);
}

void UserClick(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    // A client rectangle starts at 0, 0, so half of right and bottom is the middle.
    UserClickAt(control, POINT{r.right / 2, r.bottom / 2});
}

void UserDragAt(HWND window, POINT from, HWND target, POINT to) {
    SendDrag(window, from, target, to, Wait);
}

void UserPress(std::initializer_list<WORD> keys) {
    SendChord(keys);
    Wait(150);
}

void UserType(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t c : text)
        for (DWORD flags : {DWORD{KEYEVENTF_UNICODE}, DWORD{KEYEVENTF_UNICODE | KEYEVENTF_KEYUP}}) {
            INPUT key{};
            key.type = INPUT_KEYBOARD;
            key.ki.wScan = c;
            key.ki.dwFlags = flags;
            inputs.push_back(key);
        }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Wait(150);
}
