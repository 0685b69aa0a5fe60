/*
 * Writes the given bytes under a fresh name in the temporary folder and deletes that file on
 * destruction.
 */
#include "TempFile.h"

#include <fstream>
#include <stdexcept>

namespace {

std::string tempFolder() {
    char folder[MAX_PATH] = {};
    if (GetTempPathA(MAX_PATH, folder) == 0) {
        throw std::runtime_error("no temporary folder");
    }
    // The path comes with its trailing backslash, so the file name can follow directly.
    return folder;
}

std::string uniquePrefix() {
    static unsigned int created = 0;
    // The process id keeps test programs running side by side apart.
    return "ifwic" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++created) + "_";
}

} // namespace

TempFile::TempFile(const std::string& name, const std::vector<BYTE>& contents)
    : path_(tempFolder() + uniquePrefix() + name) {
    std::ofstream file(path_, std::ios::binary);
    file.write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    // Streams do not throw by default; a failed open makes the write do nothing and shows here.
    if (!file) {
        throw std::runtime_error("cannot write " + path_);
    }
}

TempFile::~TempFile() {
    DeleteFileA(path_.c_str());
}
