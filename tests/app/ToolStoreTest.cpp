/*
 * Checks that the main window's tool list, its popup menu and the tools' registry key stay in
 * step. Store writes a Count value and numbered subkeys, MakeWindow builds a window that loads
 * them, and InMemory and ToolItems read back the two results, so Store has to come before
 * MakeWindow. The tests go through first start, changes, renumbering on save, damaged data and
 * removal. Where loading must write nothing, a snapshot of the registry taken before the window is
 * made is compared with one taken after.
 */
#include "DialogAnswerer.h"
#include "MainForm.h"
#include "SavedRegistryKey.h"
#include "Toolfunc.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
const std::string ToolsKey = "Software\\Zelk\\Tessaline\\Tools";

// Here the command text comes first and the name second, the reverse of the tool type that Add and
// Edit take, so mind the order in literals.
struct Tool {
    std::string file;
    std::string name;
    bool operator==(const Tool& other) const { return file == other.file && name == other.name; }
};

// Googletest finds this function through its argument type and uses it to print the fields when a
// comparison fails.
void PrintTo(const Tool& tool, std::ostream* out) {
    *out << "{" << tool.file << ", " << tool.name << "}";
}

std::vector<Tool> Listed(const TToolList& list) {
    std::vector<Tool> tools;
    for (int i = 0; i < list.Count(); ++i)
        tools.push_back({list.Tools(i).CommandText, list.Tools(i).Name});
    return tools;
}

struct ToolStore : testing::Test {
    // Declared before window and so destroyed after it: the window is gone by the time this
    // object's destructor runs.
    SavedRegistryKey saved;
    std::unique_ptr<TMainWindow> window;

    // Writes subkeys from 0 upwards and removes none, so a test that needs a clean key must delete
    // the old one first.
    static void Store(const std::vector<Tool>& tools) {
        SetRegistryDword(ToolsKey, "Count", static_cast<DWORD>(tools.size()));
        for (size_t i = 0; i < tools.size(); ++i) {
            SetRegistryText(ToolsKey + "\\" + std::to_string(i), "Exe_file", tools[i].file);
            SetRegistryText(ToolsKey + "\\" + std::to_string(i), "Name", tools[i].name);
        }
    }

    // On a second call the new window is built before the old one is destroyed, so both exist for
    // a while.
    void MakeWindow() { window = std::make_unique<TMainWindow>(nullptr); }

    std::vector<Tool> InMemory() const { return Listed(*window->Tools); }

    // The captions of the popup's tool items; each one's tag is its tool number.
    std::vector<std::string> ToolItems() const {
        TMenuItem* items = window->PopupMenu1->Items();
        // Compares the Windows menu itself with the component's items, so that a rebuild which
        // reached just one of them fails.
        EXPECT_EQ(GetMenuItemCount(window->PopupMenu1->Handle()), items->Count());
        std::vector<std::string> captions;
        for (int i = window->FixedPopupCount; i < items->Count(); ++i) {
            EXPECT_EQ(items->Items(i)->Tag(), i - window->FixedPopupCount);
            captions.push_back(items->Items(i)->Caption());
        }
        return captions;
    }
};

// The samples cover a mnemonic mark, a command with an option, a name outside ASCII and a program
// without quotation marks.
const std::vector<Tool> ThreeTools{{"\"C:\\bin\\first.exe\"", "&First"},
                                   {"\"C:\\bin\\second.exe\" /s", "二番目"},
                                   {"third.exe", "Third"}};
} // namespace

TEST_F(ToolStore, FirstStartMakesAnEmptyToolsKey) {
    MakeWindow();
    // Starts at a value other than the expected 0, so that a read which left it alone would show.
    DWORD count = 99;
    ASSERT_TRUE(ReadRegistryDword(ToolsKey, "Count", count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(RegistrySubkeys(ToolsKey).empty());
    EXPECT_EQ(window->FixedPopupCount, 4);
    EXPECT_EQ(window->PopupMenu1->Items()->Count(), 4);
    EXPECT_TRUE(InMemory().empty());
}

TEST_F(ToolStore, ToolsFollowTheFixedPopupItemsInTheirOrder) {
    Store(ThreeTools);
    MakeWindow();
    EXPECT_EQ(InMemory(), ThreeTools);
    EXPECT_EQ(ToolItems(), (std::vector<std::string>{"&First", "二番目", "Third"}));
    EXPECT_EQ(window->PopupMenu1->Items()->Items(3)->Caption(), "-");

    // Two refreshes in a row must still leave three tools and three items; one that appended would
    // show more.
    RefreshTools(*window->Tools);
    RefreshTools(*window->Tools);
    EXPECT_EQ(InMemory(), ThreeTools) << "rebuilding twice";
    EXPECT_EQ(ToolItems().size(), 3u);
}

TEST_F(ToolStore, ThePopupFollowsEveryChangeOfTheList) {
    Store(ThreeTools);
    MakeWindow();
    // Nothing here refreshes the popup by hand: it has to follow from the change of the list
    // alone.
    TToolList& tools = *window->Tools;
    tools.Add(1, {"New", "new.exe"});
    EXPECT_EQ(ToolItems(), (std::vector<std::string>{"&First", "New", "二番目", "Third"}));
    tools.Move(0, 3);
    EXPECT_EQ(ToolItems(), (std::vector<std::string>{"New", "二番目", "Third", "&First"}));
    // After the move, index 2 is Third, which becomes Changed; deleting index 0 then removes New.
    tools.Edit(2, {"Changed", "changed.exe"});
    tools.Delete(0);
    EXPECT_EQ(ToolItems(), (std::vector<std::string>{"二番目", "Changed", "&First"}));
    tools.Clear();
    EXPECT_TRUE(ToolItems().empty());
    EXPECT_EQ(window->PopupMenu1->Items()->Count(), 4);
}

TEST_F(ToolStore, SavingRenumbersTheToolsWithoutGaps) {
    Store(ThreeTools);
    MakeWindow();
    // Tools 0 and 2 are left. Saving must write them as 0 and 1 and drop key 2, so Third goes from
    // key 2 to key 1.
    window->Tools->Delete(1);
    window->Tools->Save();
    DWORD count = 0;
    ASSERT_TRUE(ReadRegistryDword(ToolsKey, "Count", count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(RegistrySubkeys(ToolsKey), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(ReadRegistryText(ToolsKey + "\\1", "Exe_file"), "third.exe");
    EXPECT_EQ(ReadRegistryText(ToolsKey + "\\1", "Name"), "Third");

    // Saving an emptied list gives the same state as a first start: a count of 0 and no subkeys.
    window->Tools->Clear();
    window->Tools->Save();
    ASSERT_TRUE(ReadRegistryDword(ToolsKey, "Count", count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(RegistrySubkeys(ToolsKey).empty());
}

TEST_F(ToolStore, ACountBeyondTheKeysGivesEmptyTools) {
    Store({ThreeTools[0]});
    // Tool 1 is counted but has no key. It loads as a tool with empty texts rather than as an
    // error, and its key exists afterwards.
    SetRegistryDword(ToolsKey, "Count", 2);
    MakeWindow();
    EXPECT_EQ(InMemory(), (std::vector<Tool>{ThreeTools[0], {"", ""}}));
    EXPECT_EQ(ToolItems(), (std::vector<std::string>{"&First", ""}));
    EXPECT_TRUE(RegistryKeyExists(ToolsKey + "\\1"));
}

TEST_F(ToolStore, ANegativeCountWithoutToolKeysGivesNoToolsAndChangesNothing) {
    Store({});
    // Stored as 0xFFFFFFFB. With no tool keys beside it, a negative count means an empty list and
    // shows no box; the next test has negative counts beside tool keys, and those are reported as
    // damage.
    SetRegistryDword(ToolsKey, "Count", static_cast<DWORD>(-5));
    const RegistryTree before = ReadRegistryTree("Software\\Zelk");
    DialogAnswerer boxes(IDOK, "", 1, 10000);
    MakeWindow();
    boxes.Stop();
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(InMemory().empty());
    EXPECT_TRUE(ToolItems().empty());
    EXPECT_EQ(ReadRegistryTree("Software\\Zelk"), before);
}

TEST_F(ToolStore, ADamagedStoreIsShownOnceLoadsNoToolsAndStaysAsItWas) {
    // Gives the number's bytes as they lie in memory, low byte first, which is how REG_DWORD data
    // is stored.
    const auto dword = [](DWORD value) {
        return std::vector<BYTE>(reinterpret_cast<const BYTE*>(&value),
                                 reinterpret_cast<const BYTE*>(&value) + 4);
    };
    // The first five cases spoil Count by type, size or range. The last leaves Count at 3: tool 0
    // is good, key 1 is missing and key 2 is bad, so a load that kept its partial work would leave
    // tool 0 in memory or a new key 1 in the registry.
    const struct Case {
        const char* what;
        std::string key;
        const char* value;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"a count of text", ToolsKey, "Count", REG_SZ, {'2', 0, 0, 0}},
        {"a count of two bytes", ToolsKey, "Count", REG_DWORD, {2, 0}},
        {"a count of 2,147,483,647", ToolsKey, "Count", REG_DWORD, dword(2147483647)},
        {"a count of -1", ToolsKey, "Count", REG_DWORD, dword(0xFFFFFFFF)},
        {"a count of -2,147,483,648", ToolsKey, "Count", REG_DWORD, dword(0x80000000)},
        {"a name that is a number, after a missing key", ToolsKey + "\\2", "Name", REG_DWORD,
         {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before saved; its window is still alive here, until MakeWindow
        // replaces it.
        DeleteRegistryKey("Software\\Zelk\\Tessaline");
        Store(ThreeTools);
        DeleteRegistryKey(ToolsKey + "\\1");
        // Must follow Store, which would otherwise write a good value over the damaged one.
        SetRegistryValue(c.key, c.value, c.type, c.data);
        const RegistryTree before = ReadRegistryTree("Software\\Zelk");
        DialogAnswerer boxes(IDOK, "", 2, 20000);
        MakeWindow();
        boxes.Stop();
        ASSERT_EQ(boxes.Count(), 1);
        // The path of the Tools key also begins the path of its subkeys, so this holds whether the
        // message names the key or the damaged subkey.
        EXPECT_NE(boxes.Text().find("HKEY_CURRENT_USER\\" + ToolsKey), std::string::npos)
            << boxes.Text();
        EXPECT_TRUE(InMemory().empty());
        EXPECT_TRUE(ToolItems().empty());
        EXPECT_EQ(window->PopupMenu1->Items()->Count(), 4);
        EXPECT_EQ(ReadRegistryTree("Software\\Zelk"), before);

        // Saving tools again mends the store.
        window->Tools->Add(0, {"Tool", "tool.exe"});
        // Saving has to replace the damaged value whatever its type or size; the refresh and the
        // comparison after it would fail otherwise.
        window->Tools->Save();
        RefreshTools(*window->Tools);
        EXPECT_EQ(InMemory(), (std::vector<Tool>{{"tool.exe", "Tool"}}));
    }
}

TEST_F(ToolStore, DeletingTheRegistryDataKeepsTheMakersKeyAndTheToolsInMemory) {
    Store(ThreeTools);
    // A neighbour of the program's own key, which the deletion must leave alone.
    SetRegistryText("Software\\Zelk\\Other", "Kept", "yes");
    MakeWindow();
    TToolList::DeleteRegistryData();
    EXPECT_FALSE(RegistryKeyExists("Software\\Zelk\\Tessaline"));
    EXPECT_EQ(ReadRegistryText("Software\\Zelk\\Other", "Kept"), "yes");
    EXPECT_EQ(InMemory(), ThreeTools);
    EXPECT_EQ(ToolItems().size(), 3u);

    // Second round with the parent key gone: the deletion must cope with that, and it leaves the
    // parent behind without the program's key.
    DeleteRegistryKey("Software\\Zelk");
    TToolList::DeleteRegistryData();
    EXPECT_TRUE(RegistryKeyExists("Software\\Zelk")) << "made when it was missing";
    EXPECT_FALSE(RegistryKeyExists("Software\\Zelk\\Tessaline"));
}
