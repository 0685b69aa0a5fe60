#include "Toolfunc.h"
#include "forms/Application.h"
#include "MainForm.h"
#include "registry/Registry.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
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

void LoadTools(TMainWindow* window) {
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
    TStringList files;
    TStringList names;
    for (int tool = 0; tool < count; ++tool) {
        if (!present.count(tool)) {
            files.Add("");
            names.Add("");
            continue;
        }
        OpenFromRoot(registry, ToolKey(tool), false);
        files.Add(registry.ReadString("Exe_file"));
        names.Add(registry.ReadString("Name"));
    }
    for (int tool = 0; tool < count; ++tool)
        if (!present.count(tool))
            OpenFromRoot(registry, ToolKey(tool), true);
    for (int tool = 0; tool < count; ++tool) {
        window->ToolFiles.Add(files[tool]);
        window->ToolNames.Add(names[tool]);
    }
    window->ToolCount = count;
}

void SaveTools(TMainWindow* window) {
    TRegistry registry;
    OpenFromRoot(registry, ProgramKey, true);
    registry.DeleteKey("Tools");
    OpenFromRoot(registry, ToolsKey, true);
    registry.WriteInteger("Count", window->ToolCount);
    for (int tool = 0; tool < window->ToolCount; ++tool) {
        OpenFromRoot(registry, ToolKey(tool), true);
        registry.WriteString("Exe_file", window->ToolFiles[tool]);
        registry.WriteString("Name", window->ToolNames[tool]);
    }
}

void DeleteRegistryData(TMainWindow*) {
    TRegistry registry;
    if (registry.OpenKey(MakerKey, true))
        registry.DeleteKey("Tessaline");
}

void AddToolMenuItems(TMainWindow* window) {
    for (int tool = 0; tool < window->ToolCount; ++tool) {
        auto* item = new TMenuItem(Application);
        item->SetCaption(window->ToolNames[tool]);
        item->SetTag(tool);
        item->OnClick = Bind(window, &TMainWindow::ToolMenuClick);
        window->PopupMenu1->Items()->Add(item);
    }
}

void RemoveToolMenuItems(TMainWindow* window) {
    TMenuItem* items = window->PopupMenu1->Items();
    for (int index = items->Count() - 1; index >= window->FixedPopupCount; --index)
        delete items->Items(index);
}

void ClearTools(TMainWindow* window) {
    window->ToolFiles.Clear();
    window->ToolNames.Clear();
    window->ToolCount = 0;
}

void RefreshTools(TMainWindow* window) {
    ClearTools(window);
    RemoveToolMenuItems(window);
    try {
        LoadTools(window);
    } catch (const ERegistryException& error) {
        // A damaged store must not keep the program from starting: the user
        // is told, and the program goes on without tools until they are saved.
        Application->ShowException(ERegistryException(
            "外部ﾂｰﾙの設定を読み込めません。\n" + error.Message() + "\n\n外部ﾂｰﾙなしで続けます。"));
    }
    AddToolMenuItems(window);
}
