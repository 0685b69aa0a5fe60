#include "ToolRuns.h"
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <windows.h>

namespace {
std::wstring FromUtf8(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1,
                                                        wide.data(),
                                                        static_cast<int>(wide.size())) -
                                    1));
    return wide;
}
} // namespace

std::string InstallTestTool(const std::string& folder) {
    const std::string path = folder + "\\argvlog.exe";
    if (!CopyFileA(TESSALINE_ARGVLOG, path.c_str(), FALSE))
        throw std::runtime_error("cannot copy the test tool to " + path);
    return path;
}

std::vector<std::vector<std::wstring>> ToolRuns(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\argv-*.txt").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.push_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::vector<std::wstring>> runs;
    for (const std::string& name : names) {
        std::ifstream file(folder + "\\" + name, std::ios::binary);
        std::vector<std::wstring> arguments;
        for (std::string line; std::getline(file, line);)
            arguments.push_back(FromUtf8(line));
        runs.push_back(arguments);
    }
    return runs;
}
