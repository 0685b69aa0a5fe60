/*
 * Redirects a shell folder by rewriting its value under the user's User Shell Folders key. The
 * constructor keeps the old value with its type, and the destructor writes it back, or deletes the
 * value if there was none. The directory made for the test is left in place.
 */
#include "RedirectedKnownFolder.h"

namespace {
const char* const UserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
} // namespace

RedirectedKnownFolder::RedirectedKnownFolder(REFKNOWNFOLDERID folder, const char* valueName,
                                             const std::wstring& path)
    : folder_(folder), valueName_(valueName) {
    const RegistryTree folders = ReadRegistryTree(UserShellFolders);
    // Widens the name byte by byte, which is right for ASCII names.
    const auto found = folders.Values.find(std::wstring(valueName_.begin(), valueName_.end()));
    existed_ = found != folders.Values.end();
    if (existed_)
        previous_ = found->second;
    CreateDirectoryW(path.c_str(), nullptr);
    const auto* bytes = reinterpret_cast<const BYTE*>(path.c_str());
    // The size is in bytes and includes the closing null: a path of 10 characters takes 22.
    SetRegistryValue(UserShellFolders, valueName_, REG_EXPAND_SZ,
                     std::vector<BYTE>(bytes, bytes + (path.size() + 1) * sizeof(wchar_t)));
}

RedirectedKnownFolder::~RedirectedKnownFolder() {
    if (existed_)
        SetRegistryValue(UserShellFolders, valueName_, previous_.Type, previous_.Data);
    else
        RegDeleteKeyValueA(HKEY_CURRENT_USER, UserShellFolders, valueName_.c_str());
}

std::wstring RedirectedKnownFolder::Path() const {
    PWSTR path = nullptr;
    std::wstring result;
    // KF_FLAG_DONT_VERIFY gives the path even if the folder does not exist; on failure the result
    // stays empty.
    if (SUCCEEDED(SHGetKnownFolderPath(folder_, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        result = path;
    CoTaskMemFree(path);
    return result;
}
