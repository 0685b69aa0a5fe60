/*
 * Puts the argument-logging tool into a folder and reads back what its runs have written there.
 * Each argv-*.txt file is one run and each line of it one argument in UTF-8. ToolRuns takes the
 * files present at the moment of the call without waiting for a run to end; a folder with none
 * gives an empty list.
 */
#include "ToolRuns.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <windows.h>

namespace {
// UTF-8 never takes fewer bytes than UTF-16 takes units, so the text's size plus one for the null
// is room enough. The count returned includes that null: "ab" gets three places, 3 comes back and
// two characters stay.
std::wstring FromUtf8(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1,
                                                        wide.data(),
                                                        static_cast<int>(wide.size())) -
                                    1));
    return wide;
}
} // namespace

// The folders are the program's texts; the files are reached by their characters.
std::string InstallTestTool(const std::string& folder) {
    const std::string path = folder + "\\argvlog.exe";
    if (!CopyFileW(TextToWide(TESSALINE_ARGVLOG).c_str(), TextToWide(path).c_str(), FALSE))
        throw std::runtime_error("cannot copy the test tool to " + path);
    return path;
}

namespace {
std::string FileText(const std::wstring& path) {
    std::string text;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}
} // namespace

std::vector<std::vector<std::wstring>> ToolRuns(const std::string& folder) {
    const std::wstring wideFolder = TextToWide(folder);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((wideFolder + L"\\argv-*.txt").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.push_back(found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The names begin with the start time padded to 20 digits, so the order of the text is the
    // order of time.
    std::sort(names.begin(), names.end());
    std::vector<std::vector<std::wstring>> runs;
    for (const std::wstring& name : names) {
        std::istringstream file(FileText(wideFolder + L"\\" + name));
        std::vector<std::wstring> arguments;
        for (std::string line; std::getline(file, line);)
            arguments.push_back(FromUtf8(line));
        runs.push_back(arguments);
    }
    return runs;
}
