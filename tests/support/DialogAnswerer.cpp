/*
 * Answers dialogs and popup menus from a background thread while the code that opened them is
 * blocked in their message loops. Both classes start their thread in the constructor, find windows
 * by class through ProcessWindows, and drive them with posted messages. What they saw is recorded
 * on the way and meant to be read after Wait, which joins the thread; the destructors wait too.
 */
#include "DialogAnswerer.h"
#include "sysutils/SysUtils.h"
#include "UserThread.h"
#include <algorithm>

namespace {
struct Search {
    const char* className;
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) noexcept {
    auto& search = *reinterpret_cast<Search*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (process == search.process && IsWindowVisible(window) &&
        lstrcmpiA(className, search.className) == 0)
        search.found.push_back(window);
    // TRUE keeps the enumeration going, so the search gathers every match.
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM parameter) noexcept {
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0) {
        wchar_t text[1024] = L"";
        GetWindowTextW(child, text, 1024);
        // Statics without text, such as icons, add no empty line.
        if (text[0]) {
            auto& all = *reinterpret_cast<std::wstring*>(parameter);
            all += all.empty() ? text : L"\n" + std::wstring(text);
        }
    }
    return TRUE;
}
} // namespace

// Process 0 stands for the current one. Only visible top-level windows are returned, and class
// names compare without regard to case.
std::vector<HWND> ProcessWindows(const char* className, DWORD process) {
    Search search{className, process ? process : GetCurrentProcessId(), {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string WindowText(HWND window) {
    wchar_t text[1024] = L"";
    GetWindowTextW(window, text, 1024);
    return WideToText(text);
}

DialogAnswerer::DialogAnswerer(int buttonId, const std::string& caption, int count, int timeoutMs,
                               DWORD process)
    : expected_(count), thread_([this, buttonId, caption, count, timeoutMs, process] {
          Run(buttonId, caption, count, timeoutMs, process);
      }) {}

DialogAnswerer::~DialogAnswerer() {
    Wait();
}

// May be called again: once joined, the thread is skipped and the count compared anew. The result
// is false when fewer dialogs came than expected.
bool DialogAnswerer::Wait() {
    if (thread_.joinable())
        thread_.join();
    return Count() == expected_;
}

void DialogAnswerer::Stop() {
    // Must be set before waiting, or the join would last until the count or the timeout is
    // reached.
    stopped_ = true;
    Wait();
}

void DialogAnswerer::KeepLooks(HWND dialog) {
    caption_ = WindowText(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[64] = "";
        GetClassNameA(child, className, sizeof className);
        if (!IsWindowVisible(child))
            continue;
        if (lstrcmpiA(className, "Button") == 0)
            buttons_.push_back(GetDlgCtrlID(child));
        else if (lstrcmpiA(className, "Static") == 0 &&
                 (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                 SendMessageA(child, STM_GETICON, 0, 0))
            hasIcon_ = true;
    }
    // The high word tells whether there is a default button at all; without one, 0 is kept.
    const LRESULT defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    defaultButton_ = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : 0;
}

void DialogAnswerer::Run(int buttonId, const std::string& caption, int count, int timeoutMs,
                         DWORD process) {
    std::vector<HWND> answered;
    const DWORD start = GetTickCount();
    // The unsigned subtraction stays right when the tick count wraps round to 0.
    while (!stopped_ && Count() < count && GetTickCount() - start < static_cast<DWORD>(timeoutMs)) {
        for (HWND dialog : ProcessWindows("#32770", process)) {
            // A dialog stays visible until it handles the posted answer, so those already answered
            // are skipped to keep them from counting twice.
            if ((!caption.empty() && WindowText(dialog) != caption) ||
                std::find(answered.begin(), answered.end(), dialog) != answered.end())
                continue;
            // Looks are kept for the first dialog alone, texts for each one. Both are read before
            // the answer is posted, as the dialog may close straight after.
            if (answered.empty())
                KeepLooks(dialog);
            std::wstring text;
            EnumChildWindows(dialog, CollectStaticText, reinterpret_cast<LPARAM>(&text));
            wideTexts_.push_back(text);
            texts_.push_back(WideToText(text));
            answered.push_back(dialog);
            if (buttonId == CloseBox)
                PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            else
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, buttonId)));
            // The answer may change which windows exist, so the list is fetched anew after the
            // pause.
            break;
        }
        Sleep(20);
    }
    done_ = true;
}

namespace {
// The position of the popup menu's highlighted item, -1 for none; -2 once
// the menu has gone.
int Highlighted(HWND menuWindow) {
    if (!IsWindow(menuWindow) || !IsWindowVisible(menuWindow))
        return -2;
    const auto menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
    // A window that gives no menu handle counts as having no items and yields -1.
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int item = 0; item < count; ++item)
        if (GetMenuState(menu, item, MF_BYPOSITION) & MF_HILITE)
            return item;
    return -1;
}
} // namespace

// Each key waits for the one before to show: the menu's loop may take its
// keys later than they are posted, and a key it takes before its first
// item is set up moves nothing.
MenuAnswerer::MenuAnswerer(const std::vector<WPARAM>& keys, int timeoutMs)
    : MenuAnswerer(-1, keys, timeoutMs) {}

// A pick passes no keys, while a list of keys passes item -1, which turns off the search and the
// final Return.
MenuAnswerer::MenuAnswerer(Pick pick, int timeoutMs) : MenuAnswerer(pick.Item, {}, timeoutMs) {}

MenuAnswerer::MenuAnswerer(int item, const std::vector<WPARAM>& keys, int timeoutMs)
    : thread_([this, item, keys, timeoutMs] {
          HWND menu = nullptr;
          WaitUntil(
              [&] {
                  const std::vector<HWND> menus = ProcessWindows("#32768");
                  menu = menus.empty() ? nullptr : menus.front();
                  return menu != nullptr;
              },
              timeoutMs);
          // Without a menu in time, `opened_` is not set here and no keys are sent.
          if (!menu)
              return;
          opened_ = true;
          std::string seen = std::to_string(Highlighted(menu));
          // Posts one key, waits for the highlight to differ from what it was, and notes the new
          // position. A key that changes nothing costs the wait up to its timeout.
          const auto press = [&](WPARAM key) {
              const int before = Highlighted(menu);
              PostMessageA(menu, WM_KEYDOWN, key, 0);
              WaitUntil([&] { return Highlighted(menu) != before; }, timeoutMs);
              seen += " " + std::to_string(Highlighted(menu));
          };
          for (WPARAM key : keys)
              press(key);
          // Down from wherever the menu starts (it may start on its first
          // item), at most once round it.
          const auto items = static_cast<int>(
              GetMenuItemCount(reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0))));
          // With four plain items, none highlighted and item 2 wanted, three Downs and a Return
          // record "-1 0 1 2 -2" if the menu closes. The step limit ends the search for an item
          // that cannot be highlighted.
          for (int step = 0; item >= 0 && step <= items && Highlighted(menu) >= -1 &&
                             Highlighted(menu) != item;
               ++step)
              press(VK_DOWN);
          if (item >= 0)
              press(VK_RETURN);
          const std::lock_guard<std::mutex> lock(seenLock_);
          seen_ = seen;
      }) {}

MenuAnswerer::~MenuAnswerer() {
    Wait();
}

std::string MenuAnswerer::Seen() {
    Wait();
    const std::lock_guard<std::mutex> lock(seenLock_);
    return "highlighted items (-2: the menu gone): " + seen_;
}

// Tells whether a menu appeared, not whether the wanted item was reached; Seen gives the trail for
// that.
bool MenuAnswerer::Wait() {
    if (thread_.joinable())
        thread_.join();
    return opened_;
}
