/*
 * Finds the path of the module this code is linked into, and reads and appends to files through
 * Win32 handles. Handles sit in a unique_ptr that closes them on every way out. Failures surface
 * as an empty string or as nothing written, not as exceptions.
 */
#include "PluginFiles.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using File = std::unique_ptr<void, HandleCloser>;

File openFile(const std::string& path, DWORD access, DWORD disposition) {
    const HANDLE handle =
        CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFile reports failure as INVALID_HANDLE_VALUE, which unique_ptr would take for an owned
    // handle; null makes the callers' plain tests work.
    return File(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Its address tells GetModuleHandleEx which module this is.
const char kAnchor = 0;

} // namespace

std::string ownModulePath() {
    HMODULE module = nullptr;
    // The reference count is left unchanged, so there is no FreeLibrary to pair with this call.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            &kAnchor, &module)) {
        return {};
    }
    std::vector<char> name(32768);
    const DWORD length = GetModuleFileNameA(module, name.data(), static_cast<DWORD>(name.size()));
    return std::string(name.data(), length);
}

std::string readWholeFile(const std::string& path) {
    const File file = openFile(path, GENERIC_READ, OPEN_EXISTING);
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
        text.append(chunk, read);
    }
    return text;
}

void appendToFile(const std::string& path, const std::string& text) {
    // Wine finds the end and writes there in two steps: hosts that log at
    // once would write over each other's lines.
    const File turn(CreateMutexA(nullptr, FALSE, "Local\\tessaline-testspi-log"));
    if (turn) {
        // If the mutex cannot be created, the text is still written, only without waiting for a
        // turn.
        WaitForSingleObject(turn.get(), INFINITE);
    }
    {
        // The inner scope closes the file before the mutex is released, so the next writer starts
        // after this one is done.
        const File file = openFile(path, FILE_APPEND_DATA, OPEN_ALWAYS);
        DWORD written = 0;
        if (file) {
            WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
    }
    if (turn) {
        ReleaseMutex(turn.get());
    }
}
