// A tool registered through the dialogs as a user would, used after a restart.
#include "DialogAnswerer.h"
#include "Input.h"
#include "MessagePump.h"
#include "ProgramFixture.h"
#include "ToolRuns.h"
#include "sysutils/SysUtils.h"
#include "UserThread.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// An edit's text in the other process.
std::string EditText(HWND edit) {
    // Room for 1023 characters and the terminator: a longer text comes back cut and would not
    // equal the expected one. The zeroed buffer leaves an empty string if nothing is written.
    char text[1024] = "";
    // The message is sent because GetWindowText does not fetch the text of a control in another
    // process.
    SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// A timeout is recorded as a failure but does not end the test, and null comes back, so each
// caller asserts on the result before using it. Of several windows of the class, the first one
// listed is taken.
HWND ProgramWindow(const char* className, DWORD process) {
    HWND found = nullptr;
    EXPECT_TRUE(AwaitState(
        std::string("a window of class ") + className,
        [&] {
            const std::vector<HWND> windows = ProcessWindows(className, process);
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        [] { return "\"" + WindowText(GetForegroundWindow()) + "\" in front"; }));
    return found;
}

// The buffer stays empty if the call fails, as it does for a null window, so AwaitTyping simply
// sees a class that is not "Edit".
std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Waits until an edit of the window has the keyboard focus, where typing goes.
testing::AssertionResult AwaitTyping(HWND window) {
    return AwaitState(
        "the focus in an edit of \"" + WindowText(window) + "\"",
        [&] {
            // Class names ignore case, hence the comparison. The root window is compared rather
            // than the parent because the edit may sit deeper, as inside a combo box.
            HWND focus = FocusOf(window);
            return lstrcmpiA(ClassOf(focus).c_str(), "Edit") == 0 &&
                   GetAncestor(focus, GA_ROOT) == window;
        },
        [&] { return "the focus on a " + ClassOf(FocusOf(window)); });
}

// Hidden counts as closed too, since a dialog may be hidden without its window being destroyed.
testing::AssertionResult AwaitGone(HWND window) {
    return AwaitState(
        "\"" + WindowText(window) + "\" closed",
        [&] { return !IsWindow(window) || !IsWindowVisible(window); },
        [] { return "\"" + WindowText(GetForegroundWindow()) + "\" in front"; });
}

testing::AssertionResult AwaitEditText(HWND edit, const std::string& text) {
    return AwaitState("\"" + text + "\" in the edit", [&] { return EditText(edit) == text; },
                      [&] { return "\"" + EditText(edit) + "\""; });
}

void ClickButton(HWND dialog, const char* caption) {
    HWND button = FindChild(dialog, "Button", caption);
    RECT r;
    // A client rectangle starts at 0,0, so its centre is already a point relative to the button.
    GetClientRect(button, &r);
    ClickAt(button, ProgramFixture::Centre(r));
}
} // namespace

TEST_F(ProgramFixture, AToolRegisteredThroughTheDialogsRunsOnTheSelectedFilesAfterARestart) {
    // The spaces in this folder's name and in one picture's name, which also has an ampersand,
    // show whether paths survive as single arguments.
    const std::string tools = start.MakeFolder("my tools");
    const std::string tool = InstallTestTool(tools);
    const std::string pictures = start.MakeFolder("pictures");
    start.Write("pictures\\plain.bmp", SolidBitmap(8, 8, 0x0000FF));
    start.Write("pictures\\with spaces & more.bmp", SolidBitmap(8, 8, 0x00FF00));
    ASSERT_NO_FATAL_FAILURE(Start());

    PressChord({VK_MENU, 'O'});
    PressKey('T');
    HWND dialog = ProgramWindow("TExtToolsDialog", process.dwProcessId);
    ASSERT_NE(dialog, nullptr);
    ClickButton(dialog, "追加");
    HWND info = ProgramWindow("TToolInfoDialog", process.dwProcessId);
    ASSERT_NE(info, nullptr);
    ClickButton(info, "参照");
    // "#32770" is the system's own dialog class; the program's dialogs above have class names of
    // their own, so this finds the file dialog.
    HWND open = ProgramWindow("#32770", process.dwProcessId);
    ASSERT_NE(open, nullptr);
    // Keys go to whatever has the focus, so typing any earlier could lose the start of the path.
    ASSERT_TRUE(AwaitTyping(open));
    UserType(TextToWide(tool));
    PressKey(VK_RETURN);
    ASSERT_TRUE(AwaitGone(open));
    EXPECT_TRUE(AwaitEditText(FindChild(info, "Edit", "", 0), "argvlog.exe"));
    EXPECT_TRUE(AwaitEditText(FindChild(info, "Edit", "", 1), "\"" + tool + "\""));
    Screenshot("tool-info", info);
    PressKey(VK_TAB); // from "参照" to OK
    PressKey(VK_RETURN);
    ASSERT_TRUE(AwaitGone(info));
    Screenshot("tools-dialog", dialog);
    ClickButton(dialog, "OK");
    ASSERT_TRUE(AwaitGone(dialog));

    PressChord({VK_MENU, 'F'});
    PressKey('X');
    // The first process has to be gone before the second Start, so that the tool can only be known
    // from what was stored.
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    EndProgram();

    ASSERT_NO_FATAL_FAILURE(Start());
    HWND list = ListFolder(pictures, 2);
    ASSERT_NE(list, nullptr);
    // The click selects row 0 alone and makes it the anchor from which Shift+Right extends the
    // selection to row 1.
    ClickAt(list, Centre(ListItemRect(list, 0, LVIR_ICON)));
    PressChord({VK_SHIFT, VK_RIGHT}); // and the next one
    ASSERT_TRUE(AwaitState("both rows selected", [&] { return SelectedCount(list) == 2; },
                           [&] { return RowsSeen(list); }));
    // The right click lands on a row that is already selected, which keeps both rows selected.
    ClickAt(list, Centre(ListItemRect(list, 1, LVIR_ICON)), true);
    ASSERT_TRUE(AwaitMenu(true));
    Screenshot("tool-in-popup");
    // In a popup with nothing highlighted yet, Up wraps round to the last item.
    PressKey(VK_UP); // the last item: the tool
    PressKey(VK_RETURN);

    // The wait accepts more than two runs; the exact count is checked on a fresh reading after the
    // round trip, so a surplus run fails the test.
    ASSERT_TRUE(AwaitState("two runs of the tool", [&] { return ToolRuns(tools).size() >= 2; },
                           [&] { return std::to_string(ToolRuns(tools).size()) + " runs"; }));
    RoundTrip(); // the command has started every run it would
    const auto runs = ToolRuns(tools);
    ASSERT_EQ(runs.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Element 0 is the program and element 1 the file. Checking the size first keeps
        // runs[i][1] in range, and a path split at its spaces would show up here as extra
        // arguments.
        ASSERT_EQ(runs[i].size(), 2u) << "the program and one argument";
        EXPECT_EQ(runs[i][1], TextToWide(pictures + "\\" + ListItemText(list, i)));
    }
}
