#pragma once

#include <string>
#include <windows.h>

// The tooltip that shows the hints of controls; made on first use.
class THintWindow {
public:
    THintWindow() = default;
    THintWindow(const THintWindow&) = delete;
    THintWindow& operator=(const THintWindow&) = delete;
    ~THintWindow();

    void Add(HWND control, const std::string& hint);
    void Remove(HWND control);
    HWND Handle() const { return handle_; }

private:
    HWND handle_ = nullptr;
};
