/*
 * Places a copy of a built plug-in in a folder and talks to it through files named after the copy:
 * answers are written, and the log, module and fault records are read back. The file names are all
 * derived from path_, so copies with different names share nothing here. The public constructors
 * differ only in the built file they pass to the private one.
 */
#include "TestPlugin.h"

#include <windows.h>

#include <fstream>
#include <stdexcept>

namespace {

// CMake's paths are the build machine's; a host is entitled to a Windows path.
std::string windowsPath(const char* path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    // A length of at least the buffer size is the space needed, not a result; then, as on failure,
    // the path is returned unchanged.
    return length == 0 || length >= sizeof full ? path : std::string(full, length);
}

// Resolved at start, while the current folder is still the build's.
const std::string kBuiltPlugin = windowsPath(TESTSPI_PATH);
const std::string kBuiltNoGetPluginInfo = windowsPath(TESTSPI_NOGETINFO_PATH);
const std::string kBuiltWithPreview = windowsPath(TESTSPI_PREVIEW_PATH);

std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    // A missing file gives no lines, the same as an empty one.
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TestPlugin::TestPlugin(const std::string& folder, const std::string& fileName,
                       const std::map<std::string, std::string>& answers)
    : TestPlugin(kBuiltPlugin, folder, fileName, answers) {}

TestPlugin::TestPlugin(WithPreview, const std::string& folder, const std::string& fileName,
                       const std::map<std::string, std::string>& answers)
    : TestPlugin(kBuiltWithPreview, folder, fileName, answers) {}

TestPlugin::TestPlugin(const std::string& built, const std::string& folder,
                       const std::string& fileName,
                       const std::map<std::string, std::string>& answers)
    : path_(folder + "\\" + fileName) {
    // FALSE lets the copy replace an existing file of that name.
    if (!CopyFileA(built.c_str(), path_.c_str(), FALSE)) {
        throw std::runtime_error("cannot copy the test plug-in to " + path_);
    }
    SetAnswers(answers);
    ClearLog();
    // Records left under the same name would otherwise show up as this copy's; a file that is not
    // there is no error.
    DeleteFileA((path_ + ".modules").c_str());
    DeleteFileA((path_ + ".faults").c_str());
}

void TestPlugin::SetAnswers(const std::map<std::string, std::string>& answers) {
    std::ofstream file(path_ + ".answers", std::ios::binary | std::ios::trunc);
    for (const auto& [key, value] : answers) {
        file << key << '=' << value << '\n';
    }
    // A failed open also shows here, since the stream stays in its failed state through the
    // writes.
    if (!file.flush()) {
        throw std::runtime_error("cannot write the answers of " + path_);
    }
}

std::vector<std::string> TestPlugin::Log() const {
    return linesOf(path_ + ".log");
}

void TestPlugin::ClearLog() const {
    DeleteFileA((path_ + ".log").c_str());
}

std::vector<std::string> TestPlugin::Loads() const {
    return linesOf(path_ + ".modules");
}

std::vector<std::string> TestPlugin::Faults() const {
    return linesOf(path_ + ".faults");
}

std::string TestPlugin::NoGetPluginInfoPath() {
    return kBuiltNoGetPluginInfo;
}
