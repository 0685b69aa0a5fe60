#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>
#include <windows.h>

// A key of the current user's registry with everything below it, as data.
struct RegistryTree {
    struct Value {
        DWORD Type = REG_NONE;
        std::vector<BYTE> Data;
        bool operator==(const Value& other) const {
            return Type == other.Type && Data == other.Data;
        }
    };
    bool Exists = false;
    std::map<std::wstring, Value> Values;
    std::map<std::wstring, RegistryTree> Keys;

    bool operator==(const RegistryTree& other) const {
        return Exists == other.Exists && Values == other.Values && Keys == other.Keys;
    }
    bool operator!=(const RegistryTree& other) const { return !(*this == other); }
};

// How GoogleTest shows a tree in its messages: keys, value names, types, sizes.
void PrintTo(const RegistryTree& tree, std::ostream* out);

// Paths are relative to HKEY_CURRENT_USER, such as "Software\\Zelk".
RegistryTree ReadRegistryTree(const std::string& path);
// Makes the key hold exactly the tree (or removes it, for a tree that does not exist).
void WriteRegistryTree(const std::string& path, const RegistryTree& tree);
void DeleteRegistryKey(const std::string& path);
bool RegistryKeyExists(const std::string& path);
// The names of a key's subkeys, in the registry's order.
std::vector<std::string> RegistrySubkeys(const std::string& path);

// Values put in place as another program (or damage) would leave them; the key is made.
void SetRegistryValue(const std::string& path, const std::string& name, DWORD type,
                      const std::vector<BYTE>& data);
void SetRegistryDword(const std::string& path, const std::string& name, DWORD value);
void SetRegistryText(const std::string& path, const std::string& name, const std::string& text);
// False when the value is absent or not a REG_DWORD.
bool ReadRegistryDword(const std::string& path, const std::string& name, DWORD& value);
// Empty when the value is absent.
std::string ReadRegistryText(const std::string& path, const std::string& name);

// Keeps a key as it is and empties it for the test; when the object goes the
// key is put back exactly as it was, so that each test starts and leaves the
// registry alike.
class SavedRegistryKey {
public:
    explicit SavedRegistryKey(const std::string& path = "Software\\Zelk");
    ~SavedRegistryKey();
    SavedRegistryKey(const SavedRegistryKey&) = delete;
    SavedRegistryKey& operator=(const SavedRegistryKey&) = delete;

private:
    std::string path_;
    RegistryTree saved_;
};
