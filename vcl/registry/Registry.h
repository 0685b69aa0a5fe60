#pragma once

#include "classes/Object.h"
#include <string>
#include <vector>
#include <windows.h>

// The registry of the current user (HKEY_CURRENT_USER), one key open at a
// time: key names are relative to the open key, or to the root when none is,
// and values are those of the open key. The key is closed when the object goes.
class TRegistry : public TObject {
public:
    TRegistry() = default;
    ~TRegistry() override;

    HKEY CurrentKey() const { return current_; }
    // The open key's full name, for messages: "HKEY_CURRENT_USER\Software\...".
    std::string CurrentPath() const;

    // False when the key cannot be opened (or, with canCreate, be made with
    // the keys above it); the key open before stays open then.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    bool KeyExists(const std::string& key);
    // The names of the open key's subkeys.
    std::vector<std::string> GetKeyNames();
    // Deletes a subkey of the open key with everything below it.
    bool DeleteKey(const std::string& key);

    bool ValueExists(const std::string& name);
    // A 32-bit integer (REG_DWORD); any other value raises ERegistryException.
    int ReadInteger(const std::string& name);
    // A text (REG_SZ, REG_EXPAND_SZ), empty when the value is absent; a value
    // of another type raises ERegistryException.
    std::string ReadString(const std::string& name);
    void WriteInteger(const std::string& name, int value);
    void WriteString(const std::string& name, const std::string& value);

private:
    struct TValue {
        bool exists = false;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    HKEY BaseKey() const { return current_ ? current_ : HKEY_CURRENT_USER; }
    std::string Joined(const std::string& key) const;
    TValue ReadValue(const std::string& name);
    void WriteValue(const std::string& name, DWORD type, const void* data, DWORD size);
    [[noreturn]] void RaiseValueError(const std::string& name, const std::string& what) const;

    HKEY current_ = nullptr;
    std::string path_;
};
