/*
 * Tests a drive combo box on a real form, with real key presses and the drives of the machine it
 * runs on. The fixture records what OnChange sees, and the tests compare that with the combo's
 * items, its drive letter and a linked directory list. Results depend on the machine: its drives,
 * its ANSI code page and a visible desktop.
 */
#include "DriveComboEx.h"
#include "filectrl/DirectoryListBox.h"
#include "Input.h"
#include "MessagePump.h"
#include "TempFolder.h"
#include "TestForm.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::vector<std::string> DriveRoots() {
    char drives[128] = "";
    GetLogicalDriveStringsA(sizeof drives, drives);
    std::vector<std::string> roots;
    for (const char* root = drives; *root; root += std::strlen(root) + 1)
        roots.emplace_back(root);
    return roots;
}

struct ComboFixture : testing::Test {
    TTestForm form;
    TDriveComboEx* combo = nullptr;
    int changes = 0;
    char driveSeenByChange = 0;

    ComboFixture() {
        combo = new TDriveComboEx(&form);
        combo->SetBounds(0, 4, 155, 22);
        // Set before SetParent, so the change raised while the window is created is counted too.
        // Tests that count later changes reset the counter first.
        combo->OnChange = [this](TObject*) {
            ++changes;
            driveSeenByChange = combo->Drive();
        };
        combo->SetParent(&form);
        form.Show();
    }

    // The item data holds the drive letter. Returns -1 for a drive without an item, the same value
    // ItemIndex gives for no selection.
    int IndexOfLetter(char letter) {
        for (int i = 0; i < combo->Count(); ++i)
            if (static_cast<char>(combo->ItemData(i)) == letter)
                return i;
        return -1;
    }
};
} // namespace

TEST_F(ComboFixture, OneItemPerDriveWithItsShellNameAndLetter) {
    const std::vector<std::string> roots = DriveRoots();
    ASSERT_EQ(combo->Count(), static_cast<int>(roots.size()));
    for (size_t i = 0; i < roots.size(); ++i) {
        EXPECT_EQ(combo->ItemData(static_cast<int>(i)), static_cast<unsigned char>(roots[i][0]));
        EXPECT_NE(combo->Items(static_cast<int>(i)).find(roots[i].substr(0, 2)), std::string::npos)
            << combo->Items(static_cast<int>(i));
    }
    EXPECT_EQ(changes, 1) << "window creation tells OnChange once";
    char directory[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, directory);
    EXPECT_EQ(combo->ItemIndex(), IndexOfLetter(directory[0]));
    EXPECT_EQ(combo->ItemHeight(), 16);
}

// A letter without an item is still stored while the selection stays where it was; zero clears
// both. The test takes it that the machine has a drive C and none called Q.
TEST_F(ComboFixture, SetDriveStoresUpperCaseAndSelectsWithoutAnEvent) {
    changes = 0;
    combo->SetDrive('c');
    EXPECT_EQ(combo->Drive(), 'C');
    EXPECT_EQ(combo->ItemIndex(), IndexOfLetter('C'));
    combo->SetDrive('q');
    EXPECT_EQ(combo->Drive(), 'Q');
    EXPECT_EQ(combo->ItemIndex(), IndexOfLetter('C')) << "no item for Q: the old one stays";
    combo->SetDrive(0);
    EXPECT_EQ(combo->Drive(), 0);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(changes, 0);
}

// The handler copies Drive() while it runs, so finding the new letter there proves it was stored
// before the event. Needs at least two drives, or VK_DOWN has nowhere to go.
TEST_F(ComboFixture, ChoosingByKeyboardStoresTheLetterBeforeOnChange) {
    combo->SetDrive(static_cast<char>(combo->ItemData(0)));
    changes = 0;
    combo->SetFocus();
    PressKey(VK_DOWN);
    ASSERT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(driveSeenByChange, static_cast<char>(combo->ItemData(1)));
    int clicks = 0;
    combo->OnClick = [&](TObject*) { ++clicks; };
    PressKey(VK_UP);
    EXPECT_EQ(combo->Drive(), static_cast<char>(combo->ItemData(0)));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ComboFixture, LinkedDirectoryListFollowsEverySetDrive) {
    auto* list = new TDirectoryListBox(&form);
    list->SetParent(&form);
    combo->SetDirList(list);
    combo->SetDrive('z');
    EXPECT_EQ(list->Directory(), "Z:\\");
    // Moves the list away behind the combo's back. The combo already has Z, so only a call that
    // updates the list regardless brings it back.
    list->SetDirectory("C:\\windows");
    combo->SetDrive('Z');
    EXPECT_EQ(list->Directory(), "Z:\\") << "even a call that changes nothing";
    // The combo must forget a deleted list; the SetDrive below would otherwise reach a destroyed
    // object.
    delete list;
    EXPECT_EQ(combo->DirList(), nullptr);
    combo->SetDrive('C');
}

// The list names folders in ANSI: a folder without an exact ANSI name is left
// out rather than shown as a pattern ("caf?") or as its look-alike ("cafe").
TEST_F(ComboFixture, LinkedDirectoryListShowsOnlyFoldersItCanOpen) {
    TempFolder temp;
    // Needs an ANSI code page that contains the last name, or that folder would be left out and
    // its count would be 0.
    for (const wchar_t* name : {L"caf\u00e9", L"cafe", L"\ud55c", L"\u65e5\u672c"})
        temp.MakeFolder(name);
    auto* list = new TDirectoryListBox(&form);
    list->SetParent(&form);
    list->SetDirectory(temp.Path());
    std::vector<std::string> items;
    for (int i = 0; i < list->Count(); ++i)
        items.push_back(list->Items(i));
    EXPECT_EQ(std::count(items.begin(), items.end(), "cafe"), 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), "日本"), 1);
    for (const std::string& item : items)
        EXPECT_EQ(item.find('?'), std::string::npos) << item;
}

TEST_F(ComboFixture, ItemsAreDrawnWithTheDrivesIcon) {
    // Lets the window paint first, since the pixels are read from the screen itself and not from
    // the control.
    PumpFor(100);
    HDC screen = GetDC(nullptr);
    RECT r;
    GetWindowRect(combo->Handle(), &r);
    const COLORREF background = GetPixel(screen, r.left + 100, r.top + 11);
    int iconPixels = 0;
    // Counts the pixels that differ from the background in the 16 by 16 square where the icon
    // belongs. More than 20 of the 256 is enough, whatever the icon looks like.
    for (int x = 6; x < 22; ++x)
        for (int y = 3; y < 19; ++y)
            iconPixels += GetPixel(screen, r.left + x, r.top + y) != background;
    ReleaseDC(nullptr, screen);
    EXPECT_GT(iconPixels, 20);
}
