#pragma once

#include <functional>
#include <string>
#include <thread>
#include <windows.h>

// A user acting on this process's windows from a thread of its own while the
// test's thread runs a modal command: the script starts at once, and the
// object waits for its end when it goes (or at Join).
class UserThread {
public:
    explicit UserThread(std::function<void()> script);
    UserThread(const UserThread&) = delete;
    UserThread& operator=(const UserThread&) = delete;
    ~UserThread();
    void Join();

private:
    std::thread thread_;
};

// What a script looks for and waits for; none of these handles messages.
// A visible top-level window of this process and class, or null after the time.
HWND WaitForWindow(const char* className, int timeoutMs = 10000);
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// The control that has the keyboard focus on the thread that owns the window.
HWND FocusOf(HWND window);
// The index-th control of a class inside a window (with this text, unless
// empty), in the order the window made them; null when there is none.
HWND FindChild(HWND parent, const char* className, const std::string& text = "", int index = 0);
