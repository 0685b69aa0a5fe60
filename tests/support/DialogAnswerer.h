#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

// Answers the next dialog boxes of this process, from a thread of its own,
// while the test's thread sits in their modal loops: it waits for windows of
// the dialog class (with the given caption, if not empty), keeps their
// captions and texts, and presses the button with the given id on each (or
// the close box). The dialogs of another process can be answered as well.
class DialogAnswerer {
public:
    // In place of a button id: the close box in the dialog's caption.
    static const int CloseBox = -1;

    explicit DialogAnswerer(int buttonId = IDOK, const std::string& caption = "", int count = 1,
                            int timeoutMs = 10000, DWORD process = 0);
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    ~DialogAnswerer();

    // Waits for the thread; true when all the dialogs asked for were answered.
    bool Wait();
    // Stops looking for more dialogs; the count is of those answered so far.
    void Stop();
    // True once the thread has answered them all or given up: a test that
    // sits in the dialogs' modal loops pumps messages until then.
    bool Done() const { return done_; }
    int Count() const { return static_cast<int>(texts_.size()); }
    // The caption and the texts (of its static controls, joined by line
    // feeds) of the first dialog answered.
    const std::string& Caption() const { return caption_; }
    const std::string& Text() const { return texts_.at(0); }
    const std::vector<std::string>& Texts() const { return texts_; }
    // The first dialog's texts as it shows them, names of any characters included.
    const std::wstring& WideText() const { return wideTexts_.at(0); }
    // The first dialog's visible buttons by id in window order, its default
    // button and whether it shows an icon.
    const std::vector<int>& Buttons() const { return buttons_; }
    int DefaultButton() const { return defaultButton_; }
    bool HasIcon() const { return hasIcon_; }

private:
    void Run(int buttonId, const std::string& caption, int count, int timeoutMs, DWORD process);
    void KeepLooks(HWND dialog);

    std::string caption_;
    std::vector<int> buttons_;
    int defaultButton_ = 0;
    bool hasIcon_ = false;
    std::vector<std::string> texts_;
    std::vector<std::wstring> wideTexts_;
    int expected_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Presses keys in the next popup menu of this process, from a thread of its
// own, while the test's thread sits in the menu's loop.
class MenuAnswerer {
public:
    explicit MenuAnswerer(const std::vector<WPARAM>& keys, int timeoutMs = 4000);
    // The item at a position (separators counted), which the menu's user
    // picks by keyboard: Down until it is highlighted, then Enter.
    struct Pick {
        explicit Pick(int item) : Item(item) {}
        int Item;
    };
    explicit MenuAnswerer(Pick pick, int timeoutMs = 4000);
    MenuAnswerer(const MenuAnswerer&) = delete;
    MenuAnswerer& operator=(const MenuAnswerer&) = delete;
    ~MenuAnswerer();

    // Waits for the thread; true when a menu opened in time.
    bool Wait();
    // Waits for the thread; the item highlighted at first and after each key.
    std::string Seen();

private:
    MenuAnswerer(int item, const std::vector<WPARAM>& keys, int timeoutMs);

    std::atomic<bool> opened_{false};
    std::mutex seenLock_;
    std::string seen_;
    std::thread thread_;
};

// The visible top-level windows of a class that belong to a process, this one by default.
std::vector<HWND> ProcessWindows(const char* className, DWORD process = 0);
std::string WindowText(HWND window);
