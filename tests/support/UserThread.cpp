/*
 * Runs a script on a second thread and gives it the means to find windows by polling.
 * WaitForWindow builds on WaitUntil, which tests its condition at once and then about every 20 ms
 * until the time is over.
 */
#include "UserThread.h"
#include "DialogAnswerer.h"

UserThread::UserThread(std::function<void()> script) : thread_(std::move(script)) {}

UserThread::~UserThread() {
    Join();
}

void UserThread::Join() {
    // Lets the destructor follow an explicit Join; a std::thread destroyed while still joinable
    // would end the program.
    if (thread_.joinable())
        thread_.join();
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // The unsigned difference holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (GetTickCount() - start > static_cast<DWORD>(timeoutMs))
            return false;
        Sleep(20);
    }
    return true;
}

HWND WaitForWindow(const char* className, int timeoutMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            const auto windows = ProcessWindows(className);
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

HWND FocusOf(HWND window) {
    // GetFocus sees the calling thread's focus, so the window's own thread is asked instead.
    GUITHREADINFO info{sizeof info};
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

namespace {
struct ChildSearch {
    const char* className;
    const std::string& text;
    int index;
    HWND found;
};

BOOL CALLBACK FindChildWindow(HWND child, LPARAM parameter) noexcept {
    auto& search = *reinterpret_cast<ChildSearch*>(parameter);
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, search.className) != 0 ||
        (!search.text.empty() && WindowText(child) != search.text))
        return TRUE;
    // The index counts down over matches: with 1, the first match is passed over and the second is
    // taken.
    if (search.index-- > 0)
        return TRUE;
    search.found = child;
    return FALSE;
}
} // namespace

HWND FindChild(HWND parent, const char* className, const std::string& text, int index) {
    ChildSearch search{className, text, index, nullptr};
    EnumChildWindows(parent, FindChildWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
