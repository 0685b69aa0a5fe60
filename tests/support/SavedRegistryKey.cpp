/*
 * Reads, writes and deletes whole trees under HKEY_CURRENT_USER, and builds on that a guard that
 * empties a key for a test and restores it afterwards. A tree is a copy in memory: values with
 * type and raw bytes, subkeys by name, and a flag that tells an empty key from an absent one.
 * Paths and names come in as the tests' narrow text and are widened for the registry calls, while
 * names given back are UTF-8.
 */
#include "SavedRegistryKey.h"
#include "sysutils/SysUtils.h"
#include <cstdio>
#include <stdexcept>

namespace {
std::string Narrow(const std::wstring& text) {
    // Four bytes for each UTF-16 unit is more than UTF-8 needs. The conversion counts the closing
    // null, hence the 1 taken off: a single é gives 3, and 2 are kept.
    std::string narrow(text.size() * 4 + 1, '\0');
    narrow.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(),
                                      static_cast<int>(narrow.size()), nullptr, nullptr) -
                  1);
    return narrow;
}

// An open key, closed on every way out.
class Key {
public:
    // Does not throw: whatever the reason for a failure, the object is then false, and the caller
    // decides what that means.
    Key(const std::wstring& path, bool create) {
        const LONG result = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                                     0, KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                                   : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0,
                                                   KEY_ALL_ACCESS, &key_);
        if (result != ERROR_SUCCESS)
            key_ = nullptr;
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_)
            RegCloseKey(key_);
    }
    explicit operator bool() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

RegistryTree ReadTree(const std::wstring& path) {
    RegistryTree tree;
    const Key key(path, false);
    if (!key)
        return tree;
    tree.Exists = true;
    wchar_t name[512];
    for (DWORD i = 0;; ++i) {
        DWORD length = 512, type = 0, size = 0;
        // The first call asks for the type and size, the second fetches the data into a buffer of
        // that size.
        if (RegEnumValueW(key.get(), i, name, &length, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        RegistryTree::Value value{type, std::vector<BYTE>(size)};
        // The first call replaced the buffer's length with that of the name, so it has to be set
        // again.
        length = 512;
        RegEnumValueW(key.get(), i, name, &length, nullptr, &type, value.Data.data(), &size);
        tree.Values[std::wstring(name, length)] = value;
    }
    for (DWORD i = 0;; ++i) {
        DWORD length = 512;
        if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        const std::wstring child(name, length);
        // Goes down through the subkeys with the full path, opening each from the root; the
        // parents stay open meanwhile.
        tree.Keys[child] = ReadTree(path + L"\\" + child);
    }
    return tree;
}

// Makes the key before looking at its contents, so a key without values or subkeys comes back too.
// Throws when a key cannot be made, which leaves what was written until then.
void WriteTree(const std::wstring& path, const RegistryTree& tree) {
    const Key key(path, true);
    if (!key)
        throw std::runtime_error("cannot make the key " + Narrow(path));
    for (const auto& [name, value] : tree.Values)
        RegSetValueExW(key.get(), name.c_str(), 0, value.Type, value.Data.data(),
                       static_cast<DWORD>(value.Data.size()));
    for (const auto& [name, child] : tree.Keys)
        WriteTree(path + L"\\" + name, child);
}

void Print(const RegistryTree& tree, const std::string& indent, std::ostream& out) {
    for (const auto& [name, value] : tree.Values)
        out << indent << '"' << Narrow(name) << "\" type " << value.Type << ", "
            << value.Data.size() << " bytes\n";
    for (const auto& [name, child] : tree.Keys) {
        out << indent << Narrow(name) << "\\\n";
        Print(child, indent + "  ", out);
    }
}
} // namespace

// GoogleTest finds this function by its name and uses it to show a tree when a comparison fails.
// Data appears as a size, so two trees that differ just in their bytes print alike.
void PrintTo(const RegistryTree& tree, std::ostream* out) {
    if (!tree.Exists) {
        *out << "(no key)";
        return;
    }
    *out << "\n";
    Print(tree, "  ", *out);
}

RegistryTree ReadRegistryTree(const std::string& path) {
    return ReadTree(TextToWide(path));
}

void WriteRegistryTree(const std::string& path, const RegistryTree& tree) {
    // Deleting first removes values and subkeys added since the tree was read; writing alone would
    // merge the two. For a tree that does not exist, the deletion is the whole job.
    DeleteRegistryKey(path);
    if (tree.Exists)
        WriteTree(TextToWide(path), tree);
}

void DeleteRegistryKey(const std::string& path) {
    // The result is ignored, so deleting a key that is not there is no error.
    RegDeleteTreeW(HKEY_CURRENT_USER, TextToWide(path).c_str());
}

bool RegistryKeyExists(const std::string& path) {
    return static_cast<bool>(Key(TextToWide(path), false));
}

// Reads the whole tree below the path but returns the names of the first level, in the map's
// order.
std::vector<std::string> RegistrySubkeys(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : ReadRegistryTree(path).Keys)
        names.push_back(Narrow(entry.first));
    return names;
}

// Makes the key if need be, and throws if either the key or the value cannot be written.
void SetRegistryValue(const std::string& path, const std::string& name, DWORD type,
                      const std::vector<BYTE>& data) {
    const Key key(TextToWide(path), true);
    if (!key || RegSetValueExW(key.get(), TextToWide(name).c_str(), 0, type, data.data(),
                               static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the value " + name + " of " + path);
}

void SetRegistryDword(const std::string& path, const std::string& name, DWORD value) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&value);
    SetRegistryValue(path, name, REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof value));
}

void SetRegistryText(const std::string& path, const std::string& name, const std::string& text) {
    const std::wstring wide = TextToWide(text);
    const auto* bytes = reinterpret_cast<const BYTE*>(wide.c_str());
    // REG_SZ data includes its closing null: "ab" is stored as 3 * 2 = 6 bytes.
    SetRegistryValue(path, name, REG_SZ,
                     std::vector<BYTE>(bytes, bytes + (wide.size() + 1) * sizeof(wchar_t)));
}

bool ReadRegistryDword(const std::string& path, const std::string& name, DWORD& value) {
    const RegistryTree tree = ReadRegistryTree(path);
    const auto found = tree.Values.find(TextToWide(name));
    // The size is checked as well as the type, since the data is about to be read as a DWORD.
    // Where this returns false, value is left as it was.
    if (found == tree.Values.end() || found->second.Type != REG_DWORD ||
        found->second.Data.size() != sizeof value)
        return false;
    value = *reinterpret_cast<const DWORD*>(found->second.Data.data());
    return true;
}

// A missing value and an empty one both give an empty text; the type is not looked at.
std::string ReadRegistryText(const std::string& path, const std::string& name) {
    const RegistryTree tree = ReadRegistryTree(path);
    const auto found = tree.Values.find(TextToWide(name));
    if (found == tree.Values.end())
        return "";
    std::wstring text(reinterpret_cast<const wchar_t*>(found->second.Data.data()),
                      found->second.Data.size() / sizeof(wchar_t));
    // Stored text may or may not end in a null, so it is cut at the first one if there is any: the
    // 6 bytes of "ab" make 3 units, of which 2 stay.
    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
    return WideToText(text);
}

SavedRegistryKey::SavedRegistryKey(const std::string& path)
    : path_(path), saved_(ReadRegistryTree(path)) {
    // The copy is already taken here, so the test starts without the key.
    DeleteRegistryKey(path_);
}

SavedRegistryKey::~SavedRegistryKey() {
    // An exception leaving a destructor would end the program, so a failed restore is reported on
    // stderr and the remaining tests can run.
    try {
        WriteRegistryTree(path_, saved_);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the registry was not put back: %s\n", error.what());
    }
}
