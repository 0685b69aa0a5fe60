#include "TempFolder.h"
#include <fstream>
#include <stdexcept>
#include <windows.h>

namespace {

std::string SystemTempPath() {
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length > sizeof buffer)
        throw std::runtime_error("GetTempPathA failed");
    return std::string(buffer, length);
}

} // namespace

TempFolder::TempFolder() {
    const std::string base =
        SystemTempPath() + "tessaline-test-" + std::to_string(GetCurrentProcessId()) + "-";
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
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string path = folder + "\\" + found.cFileName;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA(path.c_str());
            else if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
                RemoveTree(path);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}
} // namespace

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

std::string TempFolder::MakeFolder(const std::string& name) const {
    const std::string path = PathOf(name);
    for (size_t slash = path_.size(); slash != std::string::npos; slash = path.find('\\', slash + 1))
        CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create the folder " + path);
    return path;
}

std::string TempFolder::PathOf(const std::string& name) const {
    return path_ + "\\" + name;
}

std::string TempFolder::Write(const std::string& name,
                              const std::vector<unsigned char>& bytes) const {
    const std::string path = PathOf(name);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
    return path;
}
