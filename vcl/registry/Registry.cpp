/*
 * Reads and writes keys and values below HKEY_CURRENT_USER. Every call works on BaseKey, the open
 * key or else the root, so OpenKey decides what later names refer to. Reads go through ReadValue,
 * which fetches type and bytes for the typed readers to check, and writes go through WriteValue.
 * Key methods report failure by their result, while value reads and writes raise
 * ERegistryException with the path and value name.
 */
#include "registry/Registry.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>

TRegistry::~TRegistry() {
    CloseKey();
}

std::string TRegistry::CurrentPath() const {
    return path_.empty() ? "HKEY_CURRENT_USER" : "HKEY_CURRENT_USER\\" + path_;
}

std::string TRegistry::Joined(const std::string& key) const {
    // With "Software" open, "App" gives "Software\App"; with no key open, the name stands alone.
    return current_ && !path_.empty() ? path_ + "\\" + key : key;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    HKEY opened = nullptr;
    const std::wstring name = TextToWide(key);
    const LONG result =
        canCreate ? RegCreateKeyExW(BaseKey(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &opened, nullptr)
                  : RegOpenKeyExW(BaseKey(), name.c_str(), 0, KEY_ALL_ACCESS, &opened);
    // The old key is still open and untouched here, so a failed call changes nothing.
    if (result != ERROR_SUCCESS)
        return false;
    // The path must be joined before CloseKey, which clears the old path.
    const std::string path = Joined(key);
    CloseKey();
    current_ = opened;
    path_ = path;
    return true;
}

void TRegistry::CloseKey() {
    // The root is never held in current_, so only keys opened here are closed, and a second call
    // does nothing.
    if (current_)
        RegCloseKey(current_);
    current_ = nullptr;
    path_.clear();
}

bool TRegistry::KeyExists(const std::string& key) {
    HKEY opened = nullptr;
    // Any failure counts as absent, lack of read access included.
    if (RegOpenKeyExW(BaseKey(), TextToWide(key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

std::vector<std::string> TRegistry::GetKeyNames() {
    std::vector<std::string> names;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(BaseKey(), nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    // The reported length leaves out the terminating zero, so a longest name of 8 needs 9
    // characters.
    std::wstring name(longest + 1, L'\0');
    for (DWORD index = 0;;) {
        // The call takes the room in the buffer and returns the name's length without the zero, so
        // this is set anew on each turn.
        DWORD length = static_cast<DWORD>(name.size());
        const LONG result = RegEnumKeyExW(BaseKey(), index, name.data(), &length, nullptr, nullptr,
                                          nullptr, nullptr);
        if (result == ERROR_MORE_DATA) {
            // A key with a longer name came meanwhile: ask again with room for it.
            name.resize(name.size() * 2);
            continue;
        }
        // The end of the list and any other error both stop here, keeping the names read so far.
        if (result != ERROR_SUCCESS)
            break;
        names.push_back(WideToText(name.substr(0, length)));
        ++index;
    }
    return names;
}

bool TRegistry::DeleteKey(const std::string& key) {
    return RegDeleteTreeW(BaseKey(), TextToWide(key).c_str()) == ERROR_SUCCESS;
}

bool TRegistry::ValueExists(const std::string& name) {
    return RegQueryValueExW(BaseKey(), TextToWide(name).c_str(), nullptr, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
}

TRegistry::TValue TRegistry::ReadValue(const std::string& name) {
    TValue value;
    const std::wstring wideName = TextToWide(name);
    DWORD size = 0;
    // The first call passes no buffer and only asks for type and size.
    LONG result =
        RegQueryValueExW(BaseKey(), wideName.c_str(), nullptr, &value.type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND)
        return value;
    // The value may grow between the calls; then ask again.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        value.data.resize(size);
        result = RegQueryValueExW(BaseKey(), wideName.c_str(), nullptr, &value.type,
                                  value.data.data(), &size);
        if (result == ERROR_SUCCESS) {
            // The value may also have shrunk, so the buffer is cut to the bytes really read.
            value.data.resize(size);
            value.exists = true;
            return value;
        }
    }
    // The value can be deleted between the calls; that counts as absent, not as an error.
    if (result == ERROR_FILE_NOT_FOUND)
        return value;
    RaiseValueError(name, "を読めません: " + SysErrorMessage(static_cast<DWORD>(result)));
}

void TRegistry::RaiseValueError(const std::string& name, const std::string& what) const {
    throw ERegistryException("レジストリ " + CurrentPath() + " の値 \"" + name + "\" " + what);
}

int TRegistry::ReadInteger(const std::string& name) {
    const TValue value = ReadValue(name);
    // The size check also keeps the copy below within the four bytes of number.
    if (!value.exists || value.type != REG_DWORD || value.data.size() != sizeof(DWORD))
        RaiseValueError(name, "は 32 ビットの整数ではありません");
    DWORD number = 0;
    std::copy(value.data.begin(), value.data.end(), reinterpret_cast<BYTE*>(&number));
    // The bits are kept as they are, so 0xFFFFFFFF reads as -1, just as WriteInteger stores it.
    return static_cast<int>(number);
}

std::string TRegistry::ReadString(const std::string& name) {
    const TValue value = ReadValue(name);
    if (!value.exists)
        return "";
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
        RaiseValueError(name, "は文字列ではありません");
    // Texts are stored wide; the terminating zero is stored with the text, or
    // may be missing, and a last odd byte is no character.
    std::wstring text(value.data.size() / sizeof(wchar_t), L'\0');
    // Only whole characters are copied: 7 bytes make 3 characters and use 6 bytes.
    std::copy_n(value.data.begin(), text.size() * sizeof(wchar_t),
                reinterpret_cast<BYTE*>(text.data()));
    // Cuts at the first zero; when there is none, find gives npos and the whole text stays.
    // Variables in a REG_EXPAND_SZ text are not expanded.
    return WideToText(text.substr(0, text.find(L'\0')));
}

void TRegistry::WriteValue(const std::string& name, DWORD type, const void* data, DWORD size) {
    const LONG result = RegSetValueExW(BaseKey(), TextToWide(name).c_str(), 0, type,
                                       static_cast<const BYTE*>(data), size);
    if (result != ERROR_SUCCESS)
        RaiseValueError(name, "を書き込めません: " + SysErrorMessage(static_cast<DWORD>(result)));
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    const DWORD number = static_cast<DWORD>(value);
    WriteValue(name, REG_DWORD, &number, sizeof number);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    const std::wstring text = TextToWide(value);
    // The size is in bytes and includes the terminating zero: "AB" takes (2 + 1) * 2 = 6.
    WriteValue(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}
