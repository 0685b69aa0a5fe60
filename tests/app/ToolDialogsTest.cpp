/*
 * Drives the tools dialog, and the dialog for a single tool that it opens, with simulated mouse
 * and keyboard input. The dialogs are modal and hold the test's own thread, so RunToolsCommand
 * plays a script on a second thread that finds the windows, acts on them and puts what it saw into
 * the test's local variables. Once the script has been joined, the test compares these with the
 * tools in memory, the popup menu and the registry. The registry has to be filled before the main
 * window is built, because the window loads its tools then.
 */
#include "DialogAnswerer.h"
#include "ImportHook.h"
#include "Input.h"
#include "MainForm.h"
#include "MessagePump.h"
#include "SavedRegistryKey.h"
#include "TempFolder.h"
#include "sysutils/SysUtils.h"
#include "UserThread.h"
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
const std::string ToolsKey = "Software\\Zelk\\Tessaline\\Tools";
const std::vector<std::string> ThreeNames{"First", "Second", "Third"};

// Atomic because the window's thread counts while the script's thread reads.
std::atomic<int> beeps{0};
// Stands in for MessageBeep, so it needs the same signature and calling convention; TRUE reports
// success to the caller.
BOOL WINAPI CountBeep(UINT) {
    ++beeps;
    return TRUE;
}

// The dialogs' controls, found as a user finds them.
struct ToolsWindow {
    // The handles are looked up once, so they hold only as long as this showing of the dialog; a
    // dialog opened again needs a new lookup.
    HWND form, list, add, edit, del, ok, cancel;
};
struct InfoWindow {
    HWND form, name, command, browse, ok, cancel;
};

// The tools dialog once it shows; its form is null when none came.
ToolsWindow ToolsDialog() {
    HWND form = WaitForWindow("TExtToolsDialog");
    // The buttons are found by their Japanese captions, so a changed caption has to be changed
    // here too, down to the half-width kana of ｷｬﾝｾﾙ, the cancel button.
    auto button = [&](const char* caption) { return FindChild(form, "Button", caption); };
    return {form,          FindChild(form, "ListBox"), button("追加"), button("編集"),
            button("削除"), button("OK"),               button("ｷｬﾝｾﾙ")};
}

// The time limit matters where no dialog is expected: the wait then runs to its end, so such a
// caller passes a short one.
InfoWindow InfoDialog(int timeoutMs = 10000) {
    HWND form = WaitForWindow("TToolInfoDialog", timeoutMs);
    auto button = [&](const char* caption) { return FindChild(form, "Button", caption); };
    // The two edits are told apart by their index: 0 is the name, 1 the command.
    return {form,           FindChild(form, "Edit", "", 0), FindChild(form, "Edit", "", 1),
            button("参照"), button("OK"),                   button("ｷｬﾝｾﾙ")};
}

std::vector<std::string> Entries(HWND list) {
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXTLEN leaves out the closing null that LB_GETTEXT writes, hence the one more.
        // For "First" the buffer has 6 characters, and the resize to the returned 5 cuts the null
        // off again.
        std::wstring text(SendMessageW(list, LB_GETTEXTLEN, i, 0) + 1, L'\0');
        text.resize(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())));
        entries.push_back(WideToText(text));
    }
    return entries;
}

int Selected(HWND list) {
    // LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected.
    return static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
}

// Clicks an entry of the list as a user would.
void ClickEntry(HWND list, int index) {
    // The rectangle is in the list's client coordinates. Its middle can be clicked only while the
    // entry is scrolled into view, which holds for the few entries used here.
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    UserClickAt(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Clicks the empty space below the entries.
void ClickBelowEntries(HWND list) {
    RECT r;
    GetClientRect(list, &r);
    // Five pixels above the lower edge is empty only as long as the entries do not fill the list.
    UserClickAt(list, POINT{r.right / 2, r.bottom - 5});
}

// Types into an empty edit of the tool dialog.
void TypeInto(HWND edit, const std::wstring& text) {
    // The click gives the edit the focus; UserType names no window, so its keys go wherever the
    // focus is. Text already in the edit would stay, which is why it has to be empty.
    UserClick(edit);
    UserType(text);
}

bool Gone(HWND window) {
    // A hidden window counts as gone as well as a destroyed one, since a closed form may live on
    // unseen. False means that it still showed when the wait ran out.
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); });
}

// Adds a tool through the tool dialog as a user would: its command is the name and ".exe".
bool AddTool(const ToolsWindow& tools, const std::wstring& name) {
    UserClick(tools.add);
    const InfoWindow info = InfoDialog();
    if (!info.form)
        return false;
    TypeInto(info.name, name);
    TypeInto(info.command, name + L".exe");
    UserClick(info.ok);
    // True only once the tool dialog has closed, so a caller can go on with the tools dialog
    // behind it.
    return Gone(info.form);
}

// Closes what a failed script left open, so that the test's thread comes back.
void CloseLeftDialogs() {
    // Dialogs can be nested, and one may stay until the one above it has closed, so the search and
    // the closing are repeated until a pass finds none. "#32770" is the system's class for message
    // boxes and file dialogs. The messages are posted so that this thread does not wait for a
    // dialog to handle them.
    WaitUntil([] {
        bool any = false;
        for (const char* name : {"#32770", "TToolInfoDialog", "TExtToolsDialog"})
            for (HWND dialog : ProcessWindows(name)) {
                any = true;
                PostMessageA(dialog, WM_CLOSE, 0, 0);
            }
        return !any;
    });
}

struct ToolDialogs : testing::Test {
    // Declared before window and so destroyed after it: the saved key is still there while the
    // window goes.
    SavedRegistryKey saved;
    std::unique_ptr<TMainWindow> window;

    static void Store(const std::vector<std::string>& names) {
        // Writes Count and one subkey a tool, numbered from 0: three names give Count 3 and the
        // subkeys 0, 1 and 2. Subkeys of a longer list stored earlier are not removed.
        SetRegistryDword(ToolsKey, "Count", static_cast<DWORD>(names.size()));
        for (size_t i = 0; i < names.size(); ++i) {
            SetRegistryText(ToolsKey + "\\" + std::to_string(i), "Exe_file", names[i] + ".exe");
            SetRegistryText(ToolsKey + "\\" + std::to_string(i), "Name", names[i]);
        }
    }

    void MakeWindow(const std::vector<std::string>& names) {
        Store(names);
        // The new window is built before the assignment destroys the old one, so in a test that
        // calls this in a loop both exist for a moment.
        window = std::make_unique<TMainWindow>(nullptr);
        window->Show();
        PumpFor(50);
    }

    // Runs the settings command while the script acts as the user, then
    // lets the closed dialogs go.
    void RunToolsCommand(const std::function<void()>& script) {
        // The script has to be started before the command, which comes back only when the dialog
        // has closed. A failed ASSERT in the script leaves just the script, so CloseLeftDialogs
        // still runs and the command can return; the test then goes on with whatever values the
        // script had set.
        UserThread user([&] {
            script();
            CloseLeftDialogs();
        });
        window->mnuOption_toolsClick(nullptr);
        // The script writes to the test's local variables, so they may be read only after this.
        user.Join();
        PumpFor(50);
    }

    std::vector<std::string> NamesInMemory() const {
        std::vector<std::string> names;
        for (int i = 0; i < window->Tools->Count(); ++i) {
            names.push_back(window->Tools->Tools(i).Name);
            // Holds only for tools whose command is their name and ".exe", as Store and AddTool
            // make them; a test with other commands cannot use this.
            EXPECT_EQ(window->Tools->Tools(i).CommandText, names.back() + ".exe") << i;
        }
        return names;
    }

    std::vector<std::string> ToolItems() const {
        std::vector<std::string> captions;
        TMenuItem* items = window->PopupMenu1->Items();
        // The tools' items follow the fixed ones, so the first FixedPopupCount items are skipped.
        for (int i = window->FixedPopupCount; i < items->Count(); ++i)
            captions.push_back(items->Items(i)->Caption());
        return captions;
    }
};
} // namespace

TEST_F(ToolDialogs, OpenWithTheNamesOfTheTools) {
    for (const auto& names : {std::vector<std::string>{}, ThreeNames}) {
        MakeWindow(names);
        // Without this entry, a script that failed before it read the list would look like an
        // empty list and pass the first round.
        std::vector<std::string> shown{"not read"};
        RunToolsCommand([&] {
            const ToolsWindow tools = ToolsDialog();
            ASSERT_NE(tools.form, nullptr);
            shown = Entries(tools.list);
            UserClick(tools.cancel);
        });
        EXPECT_EQ(shown, names);
    }
}

TEST_F(ToolDialogs, AddingPutsTheToolInFrontOfTheSelectedEntryOrAtTheEnd) {
    MakeWindow(ThreeNames);
    std::vector<std::string> afterFirst, afterSecond;
    RunToolsCommand([&] {
        const ToolsWindow tools = ToolsDialog();
        ASSERT_NE(tools.form, nullptr);
        HWND list = tools.list;
        // Selects "Second", so the new tool has to take index 1 and move "Second" and "Third" down
        // by one.
        ClickEntry(list, 1);
        ASSERT_TRUE(AddTool(tools, L"New"));
        afterFirst = Entries(list);

        // Below the entries nothing is selected: the next one goes to the end.
        ClickBelowEntries(list);
        ASSERT_TRUE(AddTool(tools, L"Last"));
        afterSecond = Entries(list);
        UserClick(tools.ok);
    });
    EXPECT_EQ(afterFirst, (std::vector<std::string>{"First", "New", "Second", "Third"}));
    const std::vector<std::string> all{"First", "New", "Second", "Third", "Last"};
    EXPECT_EQ(afterSecond, all);
    EXPECT_EQ(NamesInMemory(), all) << "loaded again from what was saved";
    EXPECT_EQ(ToolItems(), all);
    // The subkeys follow the order of the list: "New" is now 1, which was "Second" before, and
    // "Last" is 4.
    EXPECT_EQ(ReadRegistryText(ToolsKey + "\\1", "Exe_file"), "New.exe");
    EXPECT_EQ(ReadRegistryText(ToolsKey + "\\4", "Name"), "Last");
}

TEST_F(ToolDialogs, EditingReplacesTheSelectedToolAndDeletingRemovesIt) {
    MakeWindow(ThreeNames);
    std::string shownName, shownFile;
    bool okEnabled = false;
    std::vector<std::string> edited, deleted;
    RunToolsCommand([&] {
        const ToolsWindow tools = ToolsDialog();
        ASSERT_NE(tools.form, nullptr);
        HWND list = tools.list;
        ClickEntry(list, 2);
        UserClick(tools.edit);
        InfoWindow info = InfoDialog();
        ASSERT_NE(info.form, nullptr);
        // Read before anything is changed: the dialog has to open with the tool's own texts and
        // with OK enabled.
        shownName = WindowText(info.name);
        shownFile = WindowText(info.command);
        okEnabled = IsWindowEnabled(info.ok);
        // Typing would add to the text that is there; WM_SETTEXT replaces all of it.
        SendMessageA(info.name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Changed"));
        SendMessageA(info.command, WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>("Changed.exe"));
        UserClick(info.ok);
        ASSERT_TRUE(Gone(info.form));
        edited = Entries(list);
        // The list is now First, Second, Changed; with entry 0 deleted, Second and Changed are
        // left.
        ClickEntry(list, 0);
        UserClick(tools.del);
        deleted = Entries(list);
        UserClick(tools.ok);
    });
    EXPECT_EQ(shownName, "Third");
    EXPECT_EQ(shownFile, "Third.exe");
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(edited, (std::vector<std::string>{"First", "Second", "Changed"}));
    EXPECT_EQ(deleted, (std::vector<std::string>{"Second", "Changed"}));
    EXPECT_EQ(NamesInMemory(), deleted);
    EXPECT_EQ(ToolItems(), deleted);
}

TEST_F(ToolDialogs, CancelEscAndTheCloseBoxDropEveryChange) {
    // The ways to leave the dialog without OK, each played against the same changes.
    const struct Way {
        const char* what;
        std::function<void(const ToolsWindow&)> close;
    } ways[] = {
        {"ｷｬﾝｾﾙ", [](const ToolsWindow& tools) { UserClick(tools.cancel); }},
        {"Esc", [](const ToolsWindow&) { UserPress({VK_ESCAPE}); }},
        {"the close box",
         [](const ToolsWindow& tools) {
             // The same command the close box sends. It is posted, so the script goes on to its
             // own wait instead of being held until the dialog has handled it.
             PostMessageA(tools.form, WM_SYSCOMMAND, SC_CLOSE, 0);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        MakeWindow(ThreeNames);
        // Taken after the window is built, so what it writes at its start is not mistaken for a
        // change. The tree begins above the tools' key and so also shows writes beside it.
        const RegistryTree before = ReadRegistryTree("Software\\Zelk");
        RunToolsCommand([&] {
            const ToolsWindow tools = ToolsDialog();
            ASSERT_NE(tools.form, nullptr);
            // One tool is deleted and one added, so the number stays three and only the contents
            // can tell whether the changes were dropped.
            ClickEntry(tools.list, 0);
            UserClick(tools.del);
            ASSERT_TRUE(AddTool(tools, L"Added"));
            way.close(tools);
            // Checked inside the script: CloseLeftDialogs runs right after it and would close a
            // dialog that had stayed open, hiding the failure.
            EXPECT_TRUE(Gone(tools.form));
        });
        EXPECT_EQ(ReadRegistryTree("Software\\Zelk"), before);
        EXPECT_EQ(NamesInMemory(), ThreeNames);
        EXPECT_EQ(ToolItems(), ThreeNames);
    }
}

TEST_F(ToolDialogs, DeletingEveryToolAndOkLeavesTheFixedItems) {
    MakeWindow(ThreeNames);
    RunToolsCommand([&] {
        const ToolsWindow tools = ToolsDialog();
        ASSERT_NE(tools.form, nullptr);
        for (int i = 0; i < 3; ++i) {
            // The entries move up after a deletion, so the next one is at index 0 again.
            ClickEntry(tools.list, 0);
            UserClick(tools.del);
        }
        UserClick(tools.ok);
    });
    // A value the test does not expect, so that a 0 below can only come from the registry.
    DWORD count = 99;
    ASSERT_TRUE(ReadRegistryDword(ToolsKey, "Count", count));
    EXPECT_EQ(count, 0u);
    // Count alone is not enough: the subkeys of the deleted tools have to go as well.
    EXPECT_TRUE(RegistrySubkeys(ToolsKey).empty());
    EXPECT_EQ(window->PopupMenu1->Items()->Count(), 4);
}

TEST_F(ToolDialogs, AfterTheRegistryDataIsDeletedCancelForgetsTheToolsAndOkWritesThemBack) {
    MakeWindow(ThreeNames);
    // Deletes only what is stored; the window keeps its three tools in memory, and OK writes them
    // back from there.
    TToolList::DeleteRegistryData();
    RunToolsCommand([&] { UserClick(ToolsDialog().ok); });
    EXPECT_EQ(NamesInMemory(), ThreeNames);
    EXPECT_EQ(RegistrySubkeys(ToolsKey).size(), 3u);

    // Now Cancel: it loads the tools again from the registry, finds none there, and so the tools
    // in memory and their menu items go too. Count is there again afterwards, with the value 0.
    TToolList::DeleteRegistryData();
    RunToolsCommand([&] { UserClick(ToolsDialog().cancel); });
    EXPECT_TRUE(NamesInMemory().empty());
    EXPECT_TRUE(ToolItems().empty());
    DWORD count = 99;
    ASSERT_TRUE(ReadRegistryDword(ToolsKey, "Count", count));
    EXPECT_EQ(count, 0u);
}

TEST_F(ToolDialogs, OkIsEnabledExactlyWhenBothTextsAreThere) {
    MakeWindow({});
    std::vector<bool> enabled;
    RunToolsCommand([&] {
        const ToolsWindow tools = ToolsDialog();
        ASSERT_NE(tools.form, nullptr);
        UserClick(tools.add);
        InfoWindow info = InfoDialog();
        ASSERT_NE(info.form, nullptr);
        HWND ok = info.ok;
        auto set = [&](HWND edit, const char* text) {
            // SendMessage returns only after the edit has taken the text and told its dialog, so
            // the button's state can be read at once.
            SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
            enabled.push_back(IsWindowEnabled(ok) != 0);
        };
        // The state before any text is the first of the six values. Then the name alone gives
        // false, name and command true, an empty name false, a single space as the name true, and
        // an empty command false: a space counts as text.
        enabled.push_back(IsWindowEnabled(ok) != 0);
        set(info.name, "name");
        set(info.command, "x");
        set(info.name, "");
        set(info.name, " ");
        set(info.command, "");
        UserClick(info.cancel);
        EXPECT_TRUE(Gone(info.form));
        UserClick(tools.cancel);
    });
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, false, true, false}));
}

TEST_F(ToolDialogs, AClickBelowTheEntriesDeselectsAndEditOrDeleteThenOnlyBeep) {
    // Put in before the window is made and taken out when the test ends, so the beeps are counted
    // and not heard.
    ImportHook hook("user32.dll", "MessageBeep", reinterpret_cast<FARPROC>(CountBeep));
    ASSERT_TRUE(hook.Installed());
    MakeWindow(ThreeNames);
    // -2 is neither an index nor the -1 for no selection, so a value the script never read fails
    // both checks.
    int selectedBefore = -2, selectedAfter = -2;
    bool infoShown = true;
    std::vector<std::string> entries;
    int beepsBefore = 0;
    RunToolsCommand([&] {
        const ToolsWindow tools = ToolsDialog();
        ASSERT_NE(tools.form, nullptr);
        HWND list = tools.list;
        ClickEntry(list, 0);
        selectedBefore = Selected(list);
        ClickBelowEntries(list);
        selectedAfter = Selected(list);
        // Read after the click below the entries, so only beeps from the two buttons are counted.
        beepsBefore = beeps;
        UserClick(tools.edit);
        // No dialog is expected, so this wait normally runs its full half second.
        infoShown = InfoDialog(500).form != nullptr;
        UserClick(tools.del);
        entries = Entries(list);
        UserClick(tools.cancel);
    });
    EXPECT_EQ(selectedBefore, 0);
    EXPECT_EQ(selectedAfter, -1);
    EXPECT_FALSE(infoShown);
    EXPECT_EQ(beeps - beepsBefore, 2) << "one beep for edit, one for delete";
    EXPECT_EQ(entries, ThreeNames);
}

TEST_F(ToolDialogs, KeysAloneDriveBothDialogs) {
    MakeWindow(ThreeNames);
    std::vector<HWND> toolsOrder, infoOrder, expectedTools, expectedInfo;
    bool stayedWithOkDisabled = false, escClosedInfo = false;
    RunToolsCommand([&] {
        const ToolsWindow tools = ToolsDialog();
        ASSERT_NE(tools.form, nullptr);
        // Seven places for the first focus and six presses of Tab: the last one has to lead from
        // Cancel round to the list again.
        expectedTools = {tools.list, tools.add, tools.edit, tools.del, tools.ok, tools.cancel,
                         tools.list};
        toolsOrder.push_back(FocusOf(tools.form));
        for (int i = 0; i < 6; ++i) {
            UserPress({VK_TAB});
            toolsOrder.push_back(FocusOf(tools.form));
        }
        // The loop ended on the list, so one more Tab reaches the add button.
        UserPress({VK_TAB});
        UserPress({VK_RETURN}); // the focused button, "追加"
        InfoWindow info = InfoDialog();
        ASSERT_NE(info.form, nullptr);
        UserPress({VK_ESCAPE});
        escClosedInfo = Gone(info.form);

        // Works only if closing the tool dialog gave the focus back to the add button.
        UserPress({VK_RETURN});
        info = InfoDialog();
        ASSERT_NE(info.form, nullptr);
        infoOrder.push_back(FocusOf(info.form));
        UserType(L"Keys");
        UserPress({VK_TAB});
        infoOrder.push_back(FocusOf(info.form));
        // The command is still empty and OK disabled, so Enter must not close the dialog.
        UserPress({VK_RETURN});
        stayedWithOkDisabled = IsWindowVisible(info.form) != 0;
        UserType(L"Keys.exe");
        // From the command, four presses go over browse, OK and cancel back to the name. OK takes
        // the focus only because both texts are there by now.
        for (int i = 0; i < 4; ++i) {
            UserPress({VK_TAB});
            infoOrder.push_back(FocusOf(info.form));
        }
        expectedInfo = {info.name, info.command, info.browse, info.ok, info.cancel, info.name};
        UserPress({VK_RETURN}); // OK, from the name
        EXPECT_TRUE(Gone(info.form));

        UserPress({VK_SHIFT, VK_TAB}); // back from "追加" to the list
        // On the list Enter has to mean OK; on the add button it would open the tool dialog again.
        UserPress({VK_RETURN});        // OK of the tools dialog
        EXPECT_TRUE(Gone(tools.form));
    });
    EXPECT_EQ(toolsOrder, expectedTools) << "the list, then the buttons from the top";
    EXPECT_TRUE(escClosedInfo);
    EXPECT_EQ(infoOrder, expectedInfo) << "top to bottom, OK once it is enabled";
    EXPECT_TRUE(stayedWithOkDisabled) << "Enter does nothing while OK is disabled";
    const std::vector<std::string> names{"First", "Second", "Third", "Keys"};
    EXPECT_EQ(NamesInMemory(), names);
}

namespace {
// Picks a file in the system's open dialog by typing its path; false when
// the dialog did not come or did not go.
bool PickFile(HWND browse, const std::wstring& path) {
    UserClick(browse);
    HWND dialog = WaitForWindow("#32770");
    HWND name = FindChild(dialog, "Edit");
    if (!dialog || !name)
        return false;
    // The wide call keeps characters that the ANSI code page cannot hold, which the refused name
    // in the test below needs.
    SetWindowTextW(name, path.c_str());
    // Posted, because a sent click would hold this thread until the dialog had dealt with it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return Gone(dialog);
}
} // namespace

TEST_F(ToolDialogs, BrowsingFillsTheBareNameAndTheQuotedPath) {
    TempFolder temp;
    // Half-width kana and a space in the folder, and a space and "&" in the file's name, are what
    // a careless conversion, an unquoted command or a caption could spoil.
    const std::string folder = "ﾂｰﾙ dir";
    temp.MakeFolder(folder);
    const std::string program = temp.Write(folder + "\\tool & co.exe", {});
    const std::wstring outside = temp.Write(TextToWide(folder) + L"\\\uD55C tool.exe", {});
    MakeWindow({});
    char before[MAX_PATH] = "";
    // A file dialog can change the process's current directory; the value is compared again at the
    // end.
    GetCurrentDirectoryA(MAX_PATH, before);
    std::string name, command, afterCancel, afterOutside;
    int warnings = 0;
    RunToolsCommand([&] {
        const ToolsWindow tools = ToolsDialog();
        ASSERT_NE(tools.form, nullptr);
        UserClick(tools.add);
        const InfoWindow info = InfoDialog();
        ASSERT_NE(info.form, nullptr);
        // Picking a file has to replace a name that was already typed.
        TypeInto(info.name, L"typed");
        ASSERT_TRUE(PickFile(info.browse, TextToWide(program)));
        name = WindowText(info.name);
        command = WindowText(info.command);

        UserClick(info.browse);
        HWND dialog = WaitForWindow("#32770");
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ASSERT_TRUE(Gone(dialog));
        // Both texts in one string, so a single comparison covers them; "|" cannot occur in a
        // Windows file name.
        afterCancel = WindowText(info.name) + "|" + WindowText(info.command);

        // A name that Shift-JIS cannot hold would name another file: refused.
        DialogAnswerer warning(IDOK, "", 1, 10000);
        // The answerer is set up before the file is picked, since the warning can come as soon as
        // the file dialog closes.
        ASSERT_TRUE(PickFile(info.browse, outside));
        warning.Wait();
        warnings = warning.Count();
        afterOutside = WindowText(info.name) + "|" + WindowText(info.command);
        UserClick(info.cancel);
        UserClick(tools.cancel);
    });
    EXPECT_EQ(name, "tool & co.exe");
    // The quotes keep a path with spaces together as one program when the command is run.
    EXPECT_EQ(command, "\"" + program + "\"");
    EXPECT_EQ(afterCancel, name + "|" + command) << "cancelling changes nothing";
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(afterOutside, name + "|" + command);
    char after[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(after, before) << "the plug-ins are found in the current directory";
}

TEST_F(ToolDialogs, ADamagedStoreIsShownWhenTheDialogClosesAndOkMendsIt) {
    // The four bytes are the text "1" with its closing null in UTF-16, just as long as a DWORD, so
    // the type is what makes the value wrong.
    SetRegistryValue(ToolsKey, "Count", REG_SZ, {'1', 0, 0, 0});
    // Has to be waiting before the window is built: the message box comes up inside the
    // constructor and would hold this thread.
    DialogAnswerer atStart(IDOK);
    window = std::make_unique<TMainWindow>(nullptr);
    ASSERT_TRUE(atStart.Wait());
    // MakeWindow cannot be used here, because its Store would overwrite the damaged Count.
    window->Show();
    int boxes = -1;
    bool closed = false;
    RunToolsCommand([&] {
        const ToolsWindow tools = ToolsDialog();
        ASSERT_NE(tools.form, nullptr);
        // Set for two boxes though one is expected, so that a second one would be counted as well.
        DialogAnswerer box(IDOK, "", 2, 3000);
        UserClick(tools.cancel);
        closed = Gone(tools.form);
        box.Wait();
        boxes = box.Count();
    });
    EXPECT_TRUE(closed) << "the dialog closes all the same";
    EXPECT_EQ(boxes, 1);

    // OK writes the list instead of reading the damaged value, so no box may come; Stop ends the
    // wait that would otherwise go on.
    DialogAnswerer none(IDOK, "", 1, 10000);
    RunToolsCommand([&] { UserClick(ToolsDialog().ok); });
    none.Stop();
    EXPECT_EQ(none.Count(), 0);
    DWORD count = 99;
    // Reading it as a DWORD succeeds only if OK replaced the text value; it is 0 because no tool
    // had been loaded.
    EXPECT_TRUE(ReadRegistryDword(ToolsKey, "Count", count));
    EXPECT_EQ(count, 0u);
}
