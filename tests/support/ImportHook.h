#pragma once

#include <windows.h>

// Puts a function of the test's own in the place of one that the test
// program imports from a system library, while the object lives: a test can
// count calls that leave nothing else to see (a beep).
class ImportHook {
public:
    ImportHook(const char* library, const char* function, FARPROC replacement);
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ~ImportHook();

    bool Installed() const { return slot_ != nullptr; }

private:
    FARPROC original_ = nullptr;
    FARPROC* slot_ = nullptr;
};
