/*
 * Drives the main window's list as its menus, buttons and mouse do, and checks what follows:
 * sorting, view styles, the status bar, the popup menu, the paths of the selection, a change of
 * drive and the placing of thumbnails. Tests write their files first and then list the folder,
 * since sorting and selecting work on the rows of the last listing. Where the screen or a popup
 * matters, the test pumps messages itself or sets up a helper beforehand.
 */
#include "DialogAnswerer.h"
#include "graphics/Bitmap.h"
#include "Input.h"
#include "MessagePump.h"
#include "PostedCall.h"
#include "ScanFixture.h"
#include "sysutils/SysUtils.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {
// Downs, from ScanFixture, gives one letter for each of six buttons, D when it is down. The first
// is the name key, the third the size key, and the last two are ascending and descending.
struct Listed : testing::Test, ScanFixture {
    // Files of the sizes given (a plug-in entry reads them as pictures).
    void ListFiles(const std::vector<std::pair<std::string, int>>& files) {
        for (const auto& file : files)
            Picture(file.first, std::vector<unsigned char>(file.second, 0));
        ListDatFiles();
        ASSERT_EQ(window->ListView1->ItemCount(), static_cast<int>(files.size()));
    }

    POINT FirstItem() {
        // LVM_GETITEMRECT reads from the left field which part of the item is wanted, and then
        // overwrites the whole rectangle with the answer.
        RECT r{LVIR_BOUNDS};
        SendMessageA(window->ListView1->Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The list's client area as the screen shows it.
    std::vector<COLORREF> ListOnScreen() {
        // The pixels are copied from the screen and not drawn anew by the list, so outdated areas
        // stay visible in the result. Anything lying over the list would be copied too.
        HWND list = window->ListView1->Handle();
        RECT client;
        GetClientRect(list, &client);
        POINT origin{0, 0};
        ClientToScreen(list, &origin);
        TBitmap shot;
        shot.SetSize(client.right, client.bottom);
        HDC screen = GetDC(nullptr);
        BitBlt(shot.Canvas().Handle(), 0, 0, client.right, client.bottom, screen, origin.x,
               origin.y, SRCCOPY);
        ReleaseDC(nullptr, screen);
        std::vector<COLORREF> pixels;
        // Row by row from the top left, so two shots of the same size can be compared index by
        // index.
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                pixels.push_back(shot.Pixel(x, y));
        return pixels;
    }

    // Whether a right click there opens the popup menu; a user closes it again.
    bool PopupOpensOnRightClick(POINT point) {
        // The answerer must exist before the click: an open popup keeps control until it is
        // closed, and the Escape has to come from elsewhere. Wait then tells whether a menu
        // appeared.
        MenuAnswerer user(std::vector<WPARAM>{VK_ESCAPE}, 1000);
        ClickAt(window->ListView1->Handle(), point, true);
        return user.Wait();
    }
};
} // namespace

TEST_F(Listed, SortKeysAndDirectionsKeepMenuAndButtonsInStep) {
    // The number in each name is also the file's size, so an order by size can be read off the
    // captions.
    ListFiles({{"b10.dat", 10}, {"a9.dat", 9}, {"B100.dat", 100}, {"A1.dat", 1}});
    EXPECT_EQ(Downs(), "uuuuDu");
    window->sbSortBySize->Click();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"A1.dat", "a9.dat", "b10.dat", "B100.dat"}))
        << "sizes as numbers: 9 before 10";
    EXPECT_TRUE(window->mnuView_sort_size->Checked());
    EXPECT_EQ(Downs(), "uuDuDu");
    window->sbSortBySize->Click();
    EXPECT_EQ(Downs(), "uuDuDu") << "clicking the down key sorts again and keeps it down";

    window->sbSortByName->Click();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"A1.dat", "a9.dat", "b10.dat", "B100.dat"}))
        << "the word order: a before B whatever the case";
    // Kept so that the descending order can be checked as the exact reverse of this one.
    const std::vector<std::string> ascending = Captions();
    window->mnuView_sort_downClick(nullptr);
    EXPECT_EQ(Captions(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    EXPECT_TRUE(window->mnuView_sort_down->Checked());
    EXPECT_EQ(Downs(), "DuuuDu") << "the menu leaves the direction buttons as they were";

    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Downs(), "uuuuDu") << "a new listing raises the key buttons";
    EXPECT_TRUE(window->mnuView_sort_name->Checked());
    // The name key outlives the new listing although its button is up: the direction button sorts
    // by name again and brings that button down, which gives DuuuuD.
    window->sbDownSort->Click();
    EXPECT_EQ(Captions(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    EXPECT_EQ(Downs(), "DuuuuD");
}

TEST_F(Listed, DateKeyOrdersByTimeAndTypeKeyByTypeName) {
    ListFiles({{"new.dat", 1}, {"old.dat", 1}});
    // The right to write attributes is all SetFileTime needs; the content is not touched.
    HANDLE old = CreateFileA((pictures + "\\old.dat").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    FILETIME longAgo{0, 0x01B00000};
    // The two null pointers leave the creation and access times as they are; only the time of the
    // last write changes.
    SetFileTime(old, nullptr, nullptr, &longAgo);
    CloseHandle(old);
    // The folder must be read again, because the rows still show the times of the first listing.
    window->mnuView_readClick(nullptr);
    window->mnuView_sort_dateClick(nullptr);
    // By name new.dat would come first, so this order can only come from the dates.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"old.dat", "new.dat"}));
    // Both files have the same type, so no order is checked here, just that the key button goes
    // down and no row is lost.
    window->mnuView_sort_typeClick(nullptr);
    EXPECT_TRUE(window->sbSortByType->Down());
    EXPECT_EQ(window->ListView1->ItemCount(), 2);
}

TEST_F(Listed, StylesSwitchTheListAndTheirButtons) {
    ListFiles({{"a.dat", 1}});
    // One change is made by button and one by menu, and each time the other side has to follow.
    window->sbReport->Click();
    EXPECT_EQ(window->ListView1->ViewStyle(), TViewStyle::Report);
    EXPECT_TRUE(window->mnuView_style_report->Checked());
    EXPECT_FALSE(window->sbIcon->Down());
    window->mnuView_style_iconClick(nullptr);
    EXPECT_EQ(window->ListView1->ViewStyle(), TViewStyle::Icon);
    EXPECT_TRUE(window->sbIcon->Down());
}

TEST_F(Listed, EveryStyleChangeRepaintsTheListAtOnce) {
    ListFiles({{"a.dat", 1}, {"b.dat", 2}});
    loaded[0]->SetAnswers(
        {{"filter", "*.dat"}, {"width", "96"}, {"height", "96"}, {"color", "ff0000"}});
    // The new answers describe a red picture of 96 by 96; the folder is read again so that the
    // list shows it.
    window->mnuView_readClick(nullptr);
    for (TSpeedButton* style : {window->sbReport, window->sbIcon}) {
        SCOPED_TRACE(style->Hint());
        // Lets earlier painting finish, so that the shot after the click shows what the style
        // change itself left behind.
        PumpFor(100);
        style->Click();
        PumpFor(100);
        const std::vector<COLORREF> shown = ListOnScreen();
        // Forces a complete repaint at once, frame and child windows included. A pixel that
        // differs from the shot before it had not been repainted by the style change.
        RedrawWindow(window->ListView1->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpFor(100);
        const std::vector<COLORREF> fresh = ListOnScreen();
        ASSERT_EQ(shown.size(), fresh.size());
        int stale = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            stale += shown[i] != fresh[i];
        EXPECT_EQ(stale, 0) << "pixels that differ from a fresh paint";
    }
}

TEST_F(Listed, TouchingAnItemShowsItsDetailsInTheStatusBar) {
    ListFiles({{"a.dat", 123}});
    window->ListView1->Items(0)->SetSelected(true);
    const TListItem* item = window->ListView1->Items(0);
    // The panels follow the columns, except that the size gains the word Byte: 123 in the list,
    // 123Byte in the bar. The sixth panel stays empty.
    const std::vector<std::string> expected{"a.dat",          item->SubItem(0), "123Byte",
                                            item->SubItem(2), item->SubItem(3), ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(window->StatusBar1->Panels(i)->Text(), expected[i]) << i;
}

// A size, a date or a picture size cut short would read as another number.
TEST_F(Listed, TheStatusBarShowsEveryNumberWhole) {
    Picture("a picture with a long name.dat", std::vector<unsigned char>(1028192, 0));
    // At 204 characters this name is meant to be too long for its panel, so it tests whether the
    // numbers beside it keep their room.
    const std::string longest = std::string(200, 'n') + ".dat";
    Picture(longest, {1});
    Plugin("any.spi", {{"filter", "*.dat"}, {"width", "1920"}, {"height", "1080"}});
    MakeWindow();
    ChooseEntry("*.dat");
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 2);
    // Sorted by name, the file beginning with "a picture" is row 0 and the one beginning with n is
    // row 1, which the loop below relies on.
    window->mnuView_sort_nameClick(nullptr);
    HWND bar = window->StatusBar1->Handle();
    HDC dc = GetDC(bar);
    // A fresh device context does not carry the bar's font, and widths measured in another font
    // would prove nothing.
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
    RECT client{};
    GetClientRect(bar, &client);
    // The name takes what room is left, cut at its end when it must.
    for (int row : {0, 1}) {
        window->ListView1->Items(row)->SetSelected(true);
        // Row 1 is checked from panel 1 on, because its name may be cut. In row 0 the name has to
        // fit as well.
        const int wholeFrom = row == 0 ? 0 : 1;
        for (int i = wholeFrom; i < 5; ++i) {
            const std::wstring text = window->StatusBar1->Panels(i)->WideText();
            // The room needed is the text's width plus 8 pixels, 1 for the edge and 3 of margin on
            // each side: a text 60 wide needs a part of at least 68.
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            RECT part{};
            SendMessageW(bar, SB_GETRECT, i, reinterpret_cast<LPARAM>(&part));
            // Inside its edges the bar keeps three pixels on each side of a text.
            EXPECT_GE(part.right - part.left, size.cx + 2 * (1 + 3)) << WideToText(text);
            EXPECT_LE(part.right, client.right) << WideToText(text);
        }
        if (row == 0) {
            EXPECT_EQ(window->StatusBar1->Panels(2)->Text(), "1028192Byte");
            EXPECT_EQ(window->StatusBar1->Panels(4)->Text(), "1920 * 1080");
        }
    }
    ReleaseDC(bar, dc);
}

// Names the code page lacks keep their exact form for the user and for every
// command that acts on the selection.
TEST_F(Listed, ExactNamesReachTheStatusBarAndTheSelectedPaths) {
    const std::wstring accented = Picture(L"caf\u00e9.dat", {1, 2, 3});
    Picture(L"cafe.dat", {1});
    const std::wstring korean = Picture(L"\ud55c\U0001F600.dat", {1});
    ListDatFiles();
    ASSERT_EQ(window->ListView1->ItemCount(), 3);
    window->mnuView_sort_nameClick(nullptr);
    // The accented name sorts right after cafe.dat, which puts it in row 1 and the Korean one in
    // row 2.
    ASSERT_EQ(window->ListView1->Items(1)->WideCaption(), L"caf\u00e9.dat");
    window->ListView1->Items(1)->SetSelected(true);
    EXPECT_EQ(window->StatusBar1->Panels(0)->WideText(), L"caf\u00e9.dat");
    EXPECT_EQ(window->StatusBar1->Panels(2)->Text(), "3Byte");
    // Adds to the selection and does not replace it, so two paths are expected below.
    window->ListView1->Items(2)->SetSelected(true);
    std::vector<std::wstring> paths;
    // The result counts wide characters, with one more per path for its end. The emoji takes two
    // of them, as size() counts it too.
    EXPECT_EQ(window->GetSelectedPaths(paths),
              static_cast<int>(accented.size() + 1 + korean.size() + 1));
    EXPECT_EQ(paths, (std::vector<std::wstring>{accented, korean}));
}

// lstrcmpA compares ANSI texts in wide characters: comparing the wide names
// keeps the order of the names the code page holds and places the others.
TEST_F(Listed, NameOrderKeepsTheWordOrderOfAnsiNamesAndPlacesTheOthersByTheSameRule) {
    // Fifteen names, ten of which the code page holds exactly. Plain, accented, Korean and
    // Japanese names are mixed, half-width and full-width kana among them, so that the places
    // where the two groups meet are tested.
    const std::wstring names[] = {
        L"b.dat",
        L"A.dat",
        L"caf\u00e9.dat",
        L"cafe.dat",
        L"\ud55c.dat",
        L"_x.dat",
        L"\u65e5\u672c.dat",
        L"\uff76\uff9e.dat",
        L"\U0001F600.dat",
        L"10.dat",
        L"9.dat",
        L"caf\u00e9s.dat",
        L"\u00c5.dat",
        L"\u30ab.dat",
        L"z.dat",
    };
    for (const std::wstring& name : names)
        Picture(name, {1});
    ListDatFiles();
    window->mnuView_sort_nameClick(nullptr);
    std::vector<std::wstring> shown;
    for (int i = 0; i < window->ListView1->ItemCount(); ++i)
        shown.push_back(window->ListView1->Items(i)->WideCaption());
    std::vector<std::wstring> expected(std::begin(names), std::end(names));
    // The expected order is worked out here with the system's wide comparison, not written down,
    // so it follows the user's locale.
    std::sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
        return lstrcmpW(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(shown, expected);
    std::vector<std::string> ansi;
    for (const std::wstring& name : shown) {
        std::string exact;
        // ExactAnsi refuses a name that would lose something in the code page, so only the ten
        // names with a true ANSI form are kept.
        if (ExactAnsi(name, exact))
            ansi.push_back(exact);
    }
    ASSERT_EQ(ansi.size(), 10u);
    // It is enough to compare neighbours: if each is less than the next, the whole sequence is in
    // order.
    for (size_t i = 1; i < ansi.size(); ++i)
        EXPECT_LT(lstrcmpA(ansi[i - 1].c_str(), ansi[i].c_str()), 0)
            << ansi[i - 1] << " " << ansi[i];
    // Descending must be the exact mirror image: with 15 rows, row 0 shows what was row 14.
    window->mnuView_sort_downClick(nullptr);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(window->ListView1->Items(static_cast<int>(i))->WideCaption(),
                  shown[shown.size() - 1 - i]);
}

TEST_F(Listed, PopupOpensOnlyOnASelectionAndNotDuringAListing) {
    ListFiles({{"a.dat", 1}, {"b.dat", 2}});
    // With two small items at the top, the bottom right corner of the client area is bare
    // background.
    const RECT list =
        TRect{0, 0, window->ListView1->ClientWidth(), window->ListView1->ClientHeight()}.ToRECT();
    EXPECT_FALSE(PopupOpensOnRightClick(POINT{list.right - 20, list.bottom - 20}))
        << "nothing selected";
    EXPECT_TRUE(PopupOpensOnRightClick(FirstItem()));
    // Starts as true so that the test also fails if the posted call never runs.
    bool openedDuringScan = true;
    // The call is queued first and runs when the listing started on the next line handles
    // messages, that is, in the middle of the listing.
    PostCall([&] { openedDuringScan = PopupOpensOnRightClick(FirstItem()); });
    window->mnuView_readClick(nullptr);
    EXPECT_FALSE(openedDuringScan);
}

TEST_F(Listed, SelectedPathsComeInListOrder) {
    ListFiles({{"bb.dat", 2}, {"a.dat", 1}, {"c.dat", 3}});
    window->mnuView_sort_nameClick(nullptr);
    // Selected from the bottom up, to show that the paths follow the rows and not the order of
    // selecting.
    window->ListView1->Items(2)->SetSelected(true);
    window->ListView1->Items(0)->SetSelected(true);
    std::vector<std::wstring> paths;
    // Twice the folder and its backslash, 5 characters each for a.dat and c.dat, and 2 for the
    // ends of the paths.
    EXPECT_EQ(window->GetSelectedPaths(paths),
              static_cast<int>(2 * (pictures.size() + 1) + 5 + 5 + 2));
    // A second call adds to the vector without clearing it: the paths become four, while the
    // result still counts just the two of this call.
    EXPECT_EQ(window->GetSelectedPaths(paths), static_cast<int>(2 * (pictures.size() + 1) + 12));
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], TextToWide(pictures + "\\a.dat"));
    EXPECT_EQ(paths[1], TextToWide(pictures + "\\c.dat"));
    EXPECT_EQ(paths[3], TextToWide(pictures + "\\c.dat"));
}

TEST_F(Listed, FilesInADrivesRootHaveOneBackslash) {
    ListFiles({{"a.dat", 1}});
    // The first node is the drive's root, whose path already ends in a backslash.
    window->FolderTree1->SetSelected(window->FolderTree1->GetFirstNode());
    // An item as the listing makes it, made while the status bar does not follow.
    window->ListView1->OnChange = nullptr;
    TListItem* item = window->ListView1->AddItem();
    item->SetCaption("x.dat");
    // Gives the row its five further columns, empty, as a listed item would have them.
    for (int i = 0; i < 5; ++i)
        item->AddSubItem("");
    item->SetSelected(true);
    std::vector<std::wstring> paths;
    // A path such as C:\x.dat has 8 characters, and one more is counted for its end. A doubled
    // backslash would make it 10.
    EXPECT_EQ(window->GetSelectedPaths(paths), 9);
    EXPECT_EQ(paths[0], window->FolderTree1->GetFolderPath() + L"x.dat");
    EXPECT_EQ(paths[0].substr(1, 3), L":\\x");
}

TEST_F(Listed, ChangingTheDriveEmptiesTheListAndListsNothing) {
    ListFiles({{"a.dat", 1}});
    window->ListView1->Items(0)->SetSelected(true);
    // Choosing the drive that is already shown must change nothing, so the row is still there
    // afterwards.
    window->DriveComboEx1->SetDrive(window->FolderTree1->Drive());
    window->DriveComboEx1Change(nullptr);
    EXPECT_EQ(window->ListView1->ItemCount(), 1) << "the drive already shown";
    // Picks a letter that differs from the present drive in any case. The drive need not exist, as
    // nothing is to be listed.
    const char other = window->FolderTree1->Drive() == 'Z' ? 'C' : 'Z';
    window->DriveComboEx1->SetDrive(other);
    window->DriveComboEx1Change(nullptr);
    EXPECT_EQ(window->FolderTree1->Drive(), other);
    EXPECT_EQ(window->ListView1->ItemCount(), 0);
    // The thumbnails must go together with the rows; otherwise the next listing would begin with
    // old pictures.
    EXPECT_EQ(window->ImageList1->Count(), 0);
    EXPECT_EQ(window->StatusBar1->Panels(0)->Text(), "");
    EXPECT_EQ(window->FolderTree1->Selected(), nullptr);
}

// The figures fit a cell of 96 by 96. For 640 by 480 the height would be exactly 72, yet 71 rows
// are expected: the scale 0.15 has no exact binary form, so the product falls just short of 72 and
// is cut. The top is (96 - 71) / 2, cut to 12, so rows 12 to 82 are red. The small picture is not
// enlarged: 50 by 30 begins at 23, 33 and ends at 72, 62.
TEST_F(Listed, ThumbnailsSitInTheCellByTheExtendedPrecisionRule) {
    Plugin("wide.spi",
           {{"filter", "*.wide"}, {"width", "640"}, {"height", "480"}, {"color", "ff0000"}});
    Plugin("small.spi",
           {{"filter", "*.small"}, {"width", "50"}, {"height", "30"}, {"color", "0000ff"}});
    Picture("a.wide", {0});
    Picture("b.small", {0});
    MakeWindow();
    ChooseEntry("");
    Select(pictures);
    // The files of *.small come before those of *.wide, so thumbnail 0 is the blue one and 1 the
    // red one, against the order of the file names.
    ASSERT_EQ(Captions(), (std::vector<std::string>{"b.small", "a.wide"}))
        << "entries in text order";
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    EXPECT_EQ(ThumbnailPixel(1, 48, 11), white);
    EXPECT_EQ(ThumbnailPixel(1, 48, 12), red);
    EXPECT_EQ(ThumbnailPixel(1, 48, 82), red);
    EXPECT_EQ(ThumbnailPixel(1, 48, 83), white);
    EXPECT_EQ(ThumbnailPixel(0, 22, 33), white);
    EXPECT_EQ(ThumbnailPixel(0, 23, 32), white);
    EXPECT_EQ(ThumbnailPixel(0, 23, 33), blue);
    EXPECT_EQ(ThumbnailPixel(0, 72, 62), blue);
    EXPECT_EQ(ThumbnailPixel(0, 73, 62), white);
}
