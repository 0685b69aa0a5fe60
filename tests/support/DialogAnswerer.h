#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

// Answers the next dialog box of this process, from a thread of its own,
// while the test's thread sits in the dialog's modal loop: it waits for a
// window of the dialog class (with the given caption, if not empty), keeps
// its caption and texts, and presses the button with the given id.
class DialogAnswerer {
public:
    explicit DialogAnswerer(int buttonId = IDOK, const std::string& caption = "",
                            int timeoutMs = 10000);
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    ~DialogAnswerer();

    // Waits for the thread; true when a dialog was found and answered.
    bool Wait();
    int Count() const { return answered_; }
    const std::string& Caption() const { return caption_; }
    // The texts of the dialog's static controls, joined by line feeds.
    const std::string& Text() const { return text_; }

private:
    void Run(int buttonId, const std::string& caption, int timeoutMs);

    std::thread thread_;
    std::atomic<int> answered_{0};
    std::string caption_;
    std::string text_;
};

// The visible top-level windows of a class that belong to this process.
std::vector<HWND> ProcessWindows(const char* className);
std::string WindowText(HWND window);
