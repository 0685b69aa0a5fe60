// The tool list's store in the registry.
#include "registry/Registry.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include "ToolList.h"
#include <algorithm>
#include <cctype>
#include <climits>
#include <set>

namespace {
const char* const MakerKey = "Software\\Zelk";
const char* const ProgramKey = "Software\\Zelk\\Tessaline";
const char* const ToolsKey = "Software\\Zelk\\Tessaline\\Tools";
// A count may name a few tool keys that are missing (they load as empty
// tools); a count beyond that is damaged, and loading it would make keys
// without end.
const int MissingToolKeysAllowed = 16;

std::string ToolKey(int tool) {
    return std::string(ToolsKey) + "\\" + IntToStr(tool);
}

// Opens a key by its path from the root, never inside the key open before.
void OpenFromRoot(TRegistry& registry, const std::string& key, bool canCreate) {
    registry.CloseKey();
    if (!registry.OpenKey(key, canCreate))
        throw ERegistryException("レジストリ HKEY_CURRENT_USER\\" + key + " を開けません");
}

// The tool numbers below count among the names of the tools key's subkeys:
// decimal numbers without leading zeros.
std::set<int> ToolNumbers(const std::vector<std::string>& names, int count) {
    std::set<int> numbers;
    for (const std::string& name : names) {
        const bool decimal =
            !name.empty() && name.size() <= 10 && (name == "0" || name[0] != '0') &&
            std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c & 0xFF); });
        if (decimal && std::stoll(name) < count)
            numbers.insert(std::stoi(name));
    }
    return numbers;
}
} // namespace

void TToolList::Load() {
    TRegistry registry;
    OpenFromRoot(registry, ToolsKey, true);
    if (!registry.ValueExists("Count"))
        registry.WriteInteger("Count", 0);
    const int stored = registry.ReadInteger("Count");
    const int count = std::max(stored, 0);
    // A negative count stands for no tools only while there are no tool keys to lose.
    const std::set<int> present =
        ToolNumbers(registry.GetKeyNames(), stored < 0 ? INT_MAX : count);
    if (stored < 0 ? !present.empty()
                   : count - static_cast<int>(present.size()) > MissingToolKeysAllowed)
        throw ERegistryException("レジストリ " + registry.CurrentPath() + " の値 \"Count\" は " +
                                 IntToStr(stored) + " ですが、ﾂｰﾙのキーは " +
                                 IntToStr(static_cast<long long>(present.size())) +
                                 (stored < 0 ? " 個あります" : " 個しかありません"));
    // Everything is read before a missing key is made, so that a store that
    // cannot be read is left as it was found.
    std::vector<TTool> tools(count);
    for (int tool = 0; tool < count; ++tool) {
        if (!present.count(tool))
            continue;
        OpenFromRoot(registry, ToolKey(tool), false);
        tools[tool].CommandText = registry.ReadString("Exe_file");
        tools[tool].Name = registry.ReadString("Name");
    }
    for (int tool = 0; tool < count; ++tool)
        if (!present.count(tool))
            OpenFromRoot(registry, ToolKey(tool), true);
    tools_ = std::move(tools);
    Changed();
}

void TToolList::Save() const {
    TRegistry registry;
    OpenFromRoot(registry, ProgramKey, true);
    registry.DeleteKey("Tools");
    OpenFromRoot(registry, ToolsKey, true);
    registry.WriteInteger("Count", Count());
    for (int tool = 0; tool < Count(); ++tool) {
        OpenFromRoot(registry, ToolKey(tool), true);
        registry.WriteString("Exe_file", tools_[tool].CommandText);
        registry.WriteString("Name", tools_[tool].Name);
    }
}

void TToolList::DeleteRegistryData() {
    TRegistry registry;
    if (registry.OpenKey(MakerKey, true))
        registry.DeleteKey("Tessaline");
}
