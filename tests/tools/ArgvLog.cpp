// A tool for the tests to register: it writes the arguments its C runtime
// gives it into a file beside itself, one file per run, named by the time the
// process was made, so that the files sort in the order the runs started.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {
std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
}

std::wstring OwnFolder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const unsigned long long start =
        (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    wchar_t name[64];
    swprintf(name, 64, L"\\argv-%020llu-%08lu", start, GetCurrentProcessId());
    const std::wstring base = OwnFolder() + name;
    // Written under another name first, so that a reader never sees half a file.
    FILE* file = _wfopen((base + L".part").c_str(), L"wb");
    if (!file)
        return 1;
    for (int i = 0; i < argc; ++i)
        std::fprintf(file, "%s\n", Utf8(argv[i]).c_str());
    std::fclose(file);
    return MoveFileW((base + L".part").c_str(), (base + L".txt").c_str()) ? 0 : 1;
}
