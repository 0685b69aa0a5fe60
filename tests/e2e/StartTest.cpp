// Starts tessaline.exe as a user would and looks at it from outside.
#include "DialogAnswerer.h"
#include "Input.h"
#include "MessagePump.h"
#include "ProgramFixture.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Drives the running program with keys and clicks and checks it through window messages, window
// text and screen pixels. Each test calls Start before it looks at a window, because the later
// steps act on the process and window the fixture then holds. Where the program answers in its own
// time, the tests wait for a state before they go on. The thumbnail test locates the cell from one
// picture and measures the others against it.
TEST_F(ProgramFixture, MainWindowShowsWhatAUserExpects) {
    ASSERT_NO_FATAL_FAILURE(Start());
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Tessaline");
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 640) / 2);
    EXPECT_NE(GetMenu(window), nullptr);

    // The drive list holds every drive by its shell name.
    char drives[128] = "";
    // The buffer holds the roots one after another, each ended by a zero, with one more zero after
    // the last, so "C:\" and "D:\" count as 2. Even 26 drives need just 105 characters.
    GetLogicalDriveStringsA(sizeof drives, drives);
    int driveCount = 0;
    for (const char* root = drives; *root; root += std::strlen(root) + 1)
        ++driveCount;
    HWND driveList = DriveList();
    ASSERT_NE(driveList, nullptr);
    ASSERT_EQ(SendMessageA(driveList, CB_GETCOUNT, 0, 0), driveCount);
    wchar_t selected[128] = L"";
    // The system carries this message's text buffer between processes itself, so a local array
    // will do without RemoteMemory.
    SendMessageW(driveList, CB_GETLBTEXT, SendMessageA(driveList, CB_GETCURSEL, 0, 0),
                 reinterpret_cast<LPARAM>(selected));
    const std::string startDrive = start.Path().substr(0, 2);
    EXPECT_NE(WideToText(selected).find(startDrive), std::string::npos) << WideToText(selected);

    // The tree shows the start drive's folders, in the system's word order.
    HWND tree = Tree();
    ASSERT_NE(tree, nullptr);
    auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(TreeItemText(tree, root).find(startDrive), std::string::npos);
    std::vector<std::string> folders;
    for (const auto& child : TreeChildren(tree, root))
        folders.push_back(child.second);
    EXPECT_NE(std::find(folders.begin(), folders.end(), "windows"), folders.end());
    // lstrcmpA compares by the user's locale, not by byte value. The strict less-than also fails
    // on a name that appears twice.
    for (size_t i = 1; i < folders.size(); ++i)
        EXPECT_LT(lstrcmpA(folders[i - 1].c_str(), folders[i].c_str()), 0);

    // The list is empty and in the thumbnail style.
    HWND list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK, LVS_ICON);
    Screenshot("main-window");
}

TEST_F(ProgramFixture, MenusOpenAboutShowsTheVersionAndExitEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (WORD accelerator : {'F', 'V', 'O', 'H'})
        EXPECT_TRUE(MenuOpens(accelerator)) << static_cast<char>(accelerator);

    PressChord({VK_MENU, 'H'});
    PressKey('A');
    HWND about = nullptr;
    ASSERT_TRUE(AwaitState(
        "the about box",
        [&] {
            about = FindWindowW(L"#32770", TextToWide("ﾊﾞｰｼﾞｮﾝ情報").c_str());
            return about != nullptr;
        },
        [] { return "\"" + WindowText(GetForegroundWindow()) + "\" in front"; }));
    HWND text = nullptr;
    // Statics without text, as an icon's may be, are passed over; of several with text, the last
    // in sibling order is kept.
    for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = "";
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Static") == 0 && GetWindowTextLengthA(child) > 0)
            text = child;
    }
    ASSERT_NE(text, nullptr);
    wchar_t message[128] = L"";
    GetWindowTextW(text, message, 128);
    EXPECT_EQ(WideToText(message), "Tessaline Ver 1.30\nCopyright (C) 2026 Zelk");
    Screenshot("about-box", about);
    SendMessageA(about, WM_COMMAND, IDOK, 0);
    // The keys that follow go to the foreground window, so the main window has to be back in front
    // before Alt+F is pressed.
    ASSERT_TRUE(AwaitState(
        "the about box closed and the main window in front",
        [&] { return !IsWindow(about) && GetForegroundWindow() == window; },
        [] { return "\"" + WindowText(GetForegroundWindow()) + "\" in front"; }));

    PressChord({VK_MENU, 'F'});
    PressKey('X');
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query can't pass for an exit code of 0.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

namespace {
// The bounding box of the pixels of one colour inside a screen rectangle.
RECT FindColour(const RECT& area, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    // Starts inside out, so the first match sets all four edges. With no match it stays so: an
    // area from x 10 to 20 gives left 20, right 10 and a width of -10, which can't equal an
    // expected size.
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (GetPixel(screen, x, y) == colour) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    ReleaseDC(nullptr, screen);
    return box;
}
} // namespace

TEST_F(ProgramFixture, ClickingAFolderShowsItsThumbnails) {
    start.MakeFolder("samples");
    // The colours are in COLORREF order, red in the lowest byte: 0x0000FF is the red and 0xFF0000
    // the blue looked for below.
    start.Write("samples\\full.bmp", SolidBitmap(96, 96, 0x0000FF));
    start.Write("samples\\wide.bmp", SolidBitmap(640, 480, 0x0000FF));
    start.Write("samples\\small.bmp", SolidBitmap(50, 30, 0xFF0000));
    start.Write("samples\\photo.jpg",
                FileBytes(std::string(TESSALINE_FIXTURES) + "/progressive.jpg"));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND list = ListFolder(start.PathOf("samples"), 4);
    ASSERT_NE(list, nullptr);

    std::map<std::string, RECT> icons;
    for (int i = 0; i < 4; ++i) {
        RECT icon = ListItemRect(list, i, LVIR_ICON);
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&icon), 2);
        icons[ListItemText(list, i)] = icon;
        if (ListItemText(list, i) == "full.bmp") {
            EXPECT_EQ(ListItemText(list, i, 5), "1677万色") << "the colours as the row shows them";
        }
    }
    // Looking up a missing name in the map would quietly add an empty rectangle, so the count is
    // checked before the lookups by name.
    ASSERT_EQ(icons.size(), 4u);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // A picture of the cell's size shows where the cells lie in their icons.
    RECT full{};
    ASSERT_TRUE(AwaitState(
        "the thumbnail of full.bmp painted",
        [&] {
            full = FindColour(icons["full.bmp"], red);
            return full.right - full.left == 96 && full.bottom - full.top == 96;
        },
        [&] {
            return "red from (" + std::to_string(full.left) + ", " + std::to_string(full.top) +
                   ") to (" + std::to_string(full.right) + ", " + std::to_string(full.bottom) +
                   ")";
        }));
    // full.bmp fills its 96 by 96 cell, so the distance from its icon's corner to its first red
    // pixel is the cell's offset, taken to be the same in the other icons.
    const POINT cell{full.left - icons["full.bmp"].left, full.top - icons["full.bmp"].top};
    auto cellOf = [&](const char* name) {
        return POINT{icons[name].left + cell.x, icons[name].top + cell.y};
    };
    // 640 by 480 scaled to a width of 96 is 72 high, which leaves (96 - 72) / 2 = 12 rows above
    // it. The box's bottom is exclusive, hence the 1 taken off to get the last red row.
    const RECT wide = FindColour(icons["wide.bmp"], red);
    EXPECT_EQ(wide.top - cellOf("wide.bmp").y, 12);
    EXPECT_EQ(wide.bottom - 1 - cellOf("wide.bmp").y, 82) << "rows 12 to 82 of the cell";
    EXPECT_EQ(wide.right - wide.left, 96);
    // A picture smaller than the cell keeps its size and is centred: (96 - 50) / 2 = 23 from the
    // left, (96 - 30) / 2 = 33 from the top.
    const RECT small = FindColour(icons["small.bmp"], blue);
    EXPECT_EQ(small.left - cellOf("small.bmp").x, 23);
    EXPECT_EQ(small.top - cellOf("small.bmp").y, 33);
    EXPECT_EQ(small.right - small.left, 50);
    Screenshot("thumbnails");
}
