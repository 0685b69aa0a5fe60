/*
 * Gives a test a folder with a name of its own, fills it on request and deletes the whole tree in
 * the destructor. The path is kept as ANSI text and widened with TextToWide where wide calls need
 * it. The narrow forms of MakeFolder and Write widen the name, let the wide forms do the work and
 * return the narrow path. Making and writing throw on failure; removal ignores failures, since it
 * runs in a destructor.
 */
#include "TempFolder.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <windows.h>

namespace {

std::string SystemTempPath() {
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    // GetTempPathA gives 0 on failure and the size it needs when the buffer is too small, so a
    // length above the buffer's means that nothing usable was written.
    if (length == 0 || length > sizeof buffer)
        throw std::runtime_error("GetTempPathA failed");
    return std::string(buffer, length);
}

} // namespace

TempFolder::TempFolder() {
    const std::string base =
        SystemTempPath() + "tessaline-test-" + std::to_string(GetCurrentProcessId()) + "-";
    // A folder left behind under the same process id only moves the number on. Another error would
    // come back at each attempt, so it throws instead of looping for ever.
    for (unsigned attempt = 0;; ++attempt) {
        std::string path = base + std::to_string(attempt);
        if (CreateDirectoryA(path.c_str(), nullptr)) {
            path_ = std::move(path);
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create the folder " + path);
    }
}

namespace {
// By the exact names: an ANSI search would leave the files the code page
// cannot name.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            const std::wstring path = folder + L"\\" + name;
            // DeleteFileW refuses a read-only file, so the attributes go first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // The entries "." and ".." are directories too; following them would lead back into
            // this folder or up into its parent.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW(path.c_str());
            else if (name != L"." && name != L"..")
                RemoveTree(path);
        } while (FindNextFileW(search, &found));
        // An open search keeps the directory in use, so it is closed before the directory is
        // removed.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}
} // namespace

TempFolder::~TempFolder() {
    RemoveTree(WidePath());
}

std::wstring TempFolder::WidePath() const {
    return TextToWide(path_);
}

std::string TempFolder::MakeFolder(const std::string& name) const {
    MakeFolder(TextToWide(name));
    return PathOf(name);
}

std::wstring TempFolder::MakeFolder(const std::wstring& name) const {
    const std::wstring path = PathOf(name);
    // Starts at the backslash after the temporary folder and makes one level per pass: for a\b it
    // tries the temporary folder, then a, and leaves b to the call below. Failures here are
    // ignored, since levels that exist are normal and a level that is truly lacking makes the last
    // call fail.
    for (size_t slash = WidePath().size(); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1))
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create the folder " + WideToText(path));
    return path;
}

std::string TempFolder::PathOf(const std::string& name) const {
    return path_ + "\\" + name;
}

std::wstring TempFolder::PathOf(const std::wstring& name) const {
    return WidePath() + L"\\" + name;
}

std::string TempFolder::Write(const std::string& name,
                              const std::vector<unsigned char>& bytes) const {
    Write(TextToWide(name), bytes);
    return PathOf(name);
}

std::wstring TempFolder::Write(const std::wstring& name,
                               const std::vector<unsigned char>& bytes) const {
    const std::wstring path = PathOf(name);
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    const bool ok =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok)
        throw std::runtime_error("cannot write " + WideToText(path));
    return path;
}

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::wstring> FileNames(const std::string& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((TextToWide(folder) + L"\\*").c_str(), &found);
    // A failed search leaves found unfilled, so the loop must not look at it.
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found))
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}
