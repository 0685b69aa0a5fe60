/*
 * Checks what the main window lists for real files on disk: which rows appear, with which texts
 * and thumbnails, and what the message box names. The tests write plug-ins and pictures, make the
 * window, choose a filter entry and select a folder; a further listing of the same folder goes
 * through the read command. Listings run inside those calls, so what has to happen during one,
 * such as a stop or an answer to a box, is set up beforehand. Several tests use names outside the
 * code page or paths beyond MAX_PATH, where a file must still be matched to its own row and
 * picture.
 */
#include "classes/FileStream.h"
#include "DialogAnswerer.h"
#include "graphics/Bitmap.h"
#include "graphics/Font.h"
#include "MessagePump.h"
#include "PostedCall.h"
#include "ScanFixture.h"
#include <gtest/gtest.h>
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
// A cell with this colour in the middle shows neither a picture nor the unreadable mark.
const COLORREF kWhite = RGB(255, 255, 255);

struct Scan : testing::Test, ScanFixture {
    // For results where the set of files matters and not the order in which the disk gives them.
    // The texts are taken by value, so the caller's list keeps its order.
    std::vector<std::string> Sorted(std::vector<std::string> texts) {
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};
} // namespace

// A filter text that sorts after the all-types entry's caption does not take its place.
TEST_F(Scan, TheAllTypesEntryStaysLastAndStandsForEveryTypeWhateverSortsAfterIt) {
    Plugin("late.spi", {{"filter", "龠.dat"}});
    Bitmap("one.bmp", 7, 5, 0x0000FF);
    Picture("two.dat", {1});
    MakeWindow();
    TComboBox& filter = *window->ComboBox1;
    // The bitmap entry, the plug-in's and the one for all types.
    ASSERT_EQ(filter.Count(), 3);
    EXPECT_EQ(filter.Items(1), "龠.dat");
    EXPECT_EQ(filter.Items(2), "全ての画像ﾌｧｲﾙ");
    EXPECT_EQ(filter.ItemIndex(), 2);
    // No entry has been chosen yet, so this listing uses the one selected at start-up, which must
    // take both files.
    Select(pictures);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"one.bmp", "two.dat"}));

    // Now the plug-in's entry is chosen by its own text. The bitmap dropping out shows that it did
    // not get the meaning of the all-types entry.
    ChooseEntry("龠.dat");
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Captions(), std::vector<std::string>{"two.dat"});
}

TEST_F(Scan, ListsTheFilesOfTheChosenTypeWithTheirTexts) {
    Plugin("png.spi", {{"filter", "*.png"}, {"width", "50"}, {"height", "30"}, {"depth", "24"}});
    const std::string bmp = Bitmap("one.bmp", 7, 5, 0x0000FF);
    Bitmap("two.BMP", 7, 5, 0x00FF00);
    Picture("three.png", {1, 2, 3});
    // No entry takes this type, so it must be missing from both listings, the one for all types
    // included.
    Picture("notes.txt", {'x'});
    MakeWindow();
    ChooseEntry("*.BMP");
    Select(pictures);
    EXPECT_EQ(Sorted(Captions()), (std::vector<std::string>{"one.bmp", "two.BMP"}));

    ChooseEntry("");
    window->mnuView_readClick(nullptr);
    const std::vector<std::string> captions = Captions();
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[2], "three.png") << "bitmaps first, then each plug-in's files";
    // The two bitmaps may come in either order, so the row whose size and date are known is looked
    // up first.
    const int first = captions[0] == "one.bmp" ? 0 : 1;
    TListItem* item = window->ListView1->Items(first);
    // The expected size and date come from the file on disk, not from constants, as the file is
    // written anew for each run.
    const TFileStream file(bmp, TFileMode::OpenRead);
    EXPECT_EQ(item->SubItem(1), std::to_string(file.Size()));
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    GetFileAttributesExA(bmp.c_str(), GetFileExInfoStandard, &attributes);
    EXPECT_EQ(item->SubItem(2),
              TMainWindow::FileDateText(attributes.ftLastWriteTime.dwLowDateTime,
                                        attributes.ftLastWriteTime.dwHighDateTime));
    EXPECT_EQ(item->SubItem(3), "7 * 5");
    EXPECT_EQ(item->SubItem(4), "1677万色");
    wchar_t shown[32] = L"";
    LVITEMW row{};
    // The control counts the caption as column 0, so its column 5 is the item's SubItem(4).
    row.iSubItem = 5;
    row.pszText = shown;
    row.cchTextMax = 32;
    SendMessageW(window->ListView1->Handle(), LVM_GETITEMTEXTW, first,
                 reinterpret_cast<LPARAM>(&row));
    EXPECT_EQ(WideToText(shown), "1677万色") << "as the row shows it";
    EXPECT_FALSE(item->SubItem(0).empty());
    EXPECT_EQ(window->ListView1->Items(2)->SubItem(3), "50 * 30");
    // Three rows have three images, numbered like the rows: none is shared, left over or out of
    // step.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window->ListView1->Items(i)->ImageIndex(), i);
    EXPECT_EQ(window->ImageList1->Count(), 3);
    EXPECT_FALSE(window->sbRead->Down());
    EXPECT_TRUE(window->DriveComboEx1->Enabled());
    EXPECT_TRUE(window->FolderTree1->Focused());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(window->StatusBar1->Panels(i)->Text(), "")
            << "adding items leaves the status bar";
}

TEST_F(Scan, EntriesMatchEveryMaskAndTheJpegSpellings) {
    Plugin("jpeg.spi", {{"filter", "*.JPG"}});
    // One filter can hold several masks, separated by a semicolon and a space; both must be tried.
    Plugin("multi.spi", {{"filter", "*.tif; *.tiff"}});
    Plugin("twin.spi", {{"filter", "*.tiff"}});
    // f.bmp.txt has a mask's extension in the middle of its name, and a mask must match at the
    // end.
    for (const char* name : {"a.jpg", "b.jpeg", "c.JPE", "d.tif", "e.TIFF", "f.bmp.txt"})
        Picture(name, {0});
    Bitmap("g.bmp", 2, 2, 0);
    MakeWindow();
    ChooseEntry("*.JPG");
    Select(pictures);
    EXPECT_EQ(Sorted(Captions()), (std::vector<std::string>{"a.jpg", "b.jpeg", "c.JPE"}));
    ChooseEntry("");
    window->mnuView_readClick(nullptr);
    // e.TIFF is taken by multi.spi and by twin.spi, which both name *.tiff, and so has two rows.
    // f.bmp.txt has none.
    EXPECT_EQ(Sorted(Captions()), (std::vector<std::string>{"a.jpg", "b.jpeg", "c.JPE", "d.tif",
                                                            "e.TIFF", "e.TIFF", "g.bmp"}))
        << "a file two entries take is listed twice";
}

TEST_F(Scan, UnreadableFilesShowThatAndNoOtherFilesPicture) {
    Plugin("mixed.spi",
           {{"filter", "*.png"}, {"color", "ff0000"}, {"width", "96"}, {"height", "96"}});
    Picture("good.png", {1});
    MakeWindow();
    ChooseEntry("*.png");
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 1);
    // From here the plug-in fails on all files, the one it has just read included. Its earlier red
    // thumbnail is what must not come back.
    loaded[0]->SetAnswers({{"filter", "*.png"}, {"picture", "3"}});
    Picture("broken.png", {2});
    // Read again, not taken from the listing before: the plug-in fails on it now.
    window->mnuOption_cache_emptyClick(nullptr);
    window->mnuView_readClick(nullptr);
    ASSERT_EQ(window->ListView1->ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TListItem* item = window->ListView1->Items(i);
        // Size and colour texts must be blank as well, or they would be those of an earlier
        // reading.
        EXPECT_EQ(item->SubItem(3), "") << item->Caption();
        EXPECT_EQ(item->SubItem(4), "") << item->Caption();
        EXPECT_NE(ThumbnailPixel(item->ImageIndex(), 48, 40), RGB(255, 0, 0)) << item->Caption();
        EXPECT_NE(ThumbnailPixel(item->ImageIndex(), 48, 40), kWhite) << "marked as unreadable";
    }
}

TEST_F(Scan, AFileThatItsPluginCannotDescribeShowsItsOwnColoursNotTheFileBefore) {
    TestPlugin& plugin = Plugin("png.spi", {{"filter", "*.png"}});
    Picture("a.png", {1});
    Picture("b.png", {2});
    MakeWindow();
    // Opens the folder with an entry that takes neither file, so the first listing to read them is
    // the one in the loop, after the answers are set.
    ChooseEntry("*.BMP");
    Select(pictures);
    ChooseEntry("*.png");
    // One file of 16 bits, described; one of 24 bits that the plug-in cannot
    // describe. Each way round once, so that it comes after the other in one listing.
    for (const auto& [described, undescribed] :
         {std::pair<std::string, std::string>{"a.png", "b.png"}, {"b.png", "a.png"}}) {
        plugin.SetAnswers({{"filter", "*.png"},
                           {"bits@" + described, "16"},
                           {"bits@" + undescribed, "24"},
                           {"picture-info@" + undescribed, "2"}});
        // Read again, not taken from the listing before: the plug-in answers otherwise now.
        window->mnuOption_cache_emptyClick(nullptr);
        window->mnuView_readClick(nullptr);
        const std::vector<std::string> captions = Captions();
        ASSERT_EQ(captions.size(), 2u);
        // There are just two rows, so the other file's is 1 - first.
        const int first = captions[0] == described ? 0 : 1;
        // 16 bits give 2^16 = 65536 colours. 24 bits give 2^24 = 16777216, shown as 1677 times ten
        // thousand. If the undescribed file took over its neighbour's depth, both rows would read
        // the same.
        EXPECT_EQ(window->ListView1->Items(first)->SubItem(4), "65536色") << described;
        EXPECT_EQ(window->ListView1->Items(1 - first)->SubItem(4), "1677万色") << undescribed;
    }
}

TEST_F(Scan, TheUnreadableMarkFitsItsCellCentredInTheWindowsFont) {
    Plugin("broken.spi", {{"filter", "*.png"}, {"picture", "3"}});
    Picture("broken.png", {1});
    MakeWindow();
    ChooseEntry("*.png");
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 1);
    TBitmap cell;
    Thumbnail(0, cell);
    // The text's ink: dark red pixels in the lowest third, below the cross.
    int left = cell.Width(), right = -1;
    // In a cell 96 pixels high these are rows 64 to 95. White has a green value of 255 and dark
    // red a low one, so green below 128 counts as ink.
    for (int y = cell.Height() * 2 / 3; y < cell.Height(); ++y)
        for (int x = 0; x < cell.Width(); ++x)
            if (GetGValue(cell.Pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    TFont font;
    font.SetName("ＭＳ Ｐゴシック");
    // A negative height asks for the height of the characters, without the internal leading.
    font.SetHeight(-12);
    // The ANSI measuring call below reads its bytes by the character set of the selected font, so
    // the set has to suit the Japanese text.
    font.SetCharset(SHIFTJIS_CHARSET);
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font.Handle());
    SIZE text{};
    const std::string mark = "読み込めません";
    GetTextExtentPoint32A(dc, mark.c_str(), static_cast<int>(mark.size()), &text);
    // The font must be out of the device context before it is deleted at the end of the test.
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    // Leaves two pixels free on either side, without which the checks for clipping could not hold.
    ASSERT_LE(text.cx, cell.Width() - 4);
    EXPECT_GT(left, 0) << "not clipped on the left";
    EXPECT_LT(right, cell.Width() - 1) << "nor on the right";
    // The measured width includes the space around the outer characters, so the ink may be up to
    // four pixels narrower. Clipped text or another font would fall outside these bounds.
    EXPECT_GE(right - left + 1, text.cx - 4) << "the whole text, in the 12-pixel font";
    EXPECT_LE(right - left + 1, text.cx);
    // With equal margins left + right + 1 is the cell's width: 8 and 87 in a cell of 96 give 0. A
    // difference of 3 means the text is one and a half pixels off centre.
    EXPECT_LE(std::abs(left + right + 1 - cell.Width()), 3) << "centred";
}

TEST_F(Scan, UnreadableBitmapsAreListedAndNamedOnceTheListingEndsUnderTheirFolder) {
    Bitmap("a.bmp", 3, 3, 0xFF0000);
    // This file has the signature and no header, the next has no bytes at all, and the third is
    // sound but cannot be opened: three different reasons for being unreadable.
    Picture("b.bmp", {'B', 'M', 0, 0});
    Picture("c.bmp", {});
    const std::string locked = Bitmap("d.bmp", 3, 3, 0x00FF00);
    MakeWindow();
    ChooseEntry("*.BMP");
    // A share mode of 0 makes other attempts to open the file fail for as long as this handle is
    // open.
    const HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    DialogAnswerer answer(IDOK);
    Select(pictures);
    // The lock has to outlast the listing, so it is released after Select has returned.
    CloseHandle(lock);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(Sorted(Captions()), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d.bmp"}));

    std::vector<std::string> lines;
    std::istringstream text(answer.Text());
    for (std::string line; std::getline(text, line);)
        if (!line.empty())
            lines.push_back(line);
    // Blank lines are left out of the count: a heading, the folder and one line for each of the
    // three files. a.bmp was read and has no line.
    ASSERT_EQ(lines.size(), 5u) << answer.Text();
    EXPECT_EQ(lines[1], "フォルダー: " + pictures) << "the folder, once at the top";
    const std::vector<std::string> files(lines.begin() + 2, lines.end());
    const std::vector<std::string> sorted = Sorted(files);
    const char* names[] = {"b.bmp: ", "c.bmp: ", "d.bmp: "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sorted[i].rfind(names[i], 0), 0u) << sorted[i];
        EXPECT_EQ(sorted[i].find(pictures), std::string::npos) << "no path in " << sorted[i];
        EXPECT_LE(sorted[i].size(), 64u) << "a short reason: " << sorted[i];
    }
    // Sorted, the locked file comes last. Its reason is that it could not be opened, not that its
    // contents were bad.
    EXPECT_EQ(sorted[2], "d.bmp: 開けません");
}

TEST_F(Scan, TheUnreadableFilesBoxNamesFilesByTheirExactNames) {
    // The two scripts are mixed on purpose: text converted to a code page that lacks them would
    // not bring this name back.
    const std::wstring name = L"caf\u00E9 \uD55C.bmp";
    Picture(name, {'B', 'M', 0, 0});
    MakeWindow();
    ChooseEntry("*.BMP");
    DialogAnswerer answer(IDOK);
    Select(pictures);
    ASSERT_TRUE(answer.Wait());
    // The line break in front and the colon behind pin the whole name down: a path before it or a
    // replaced character would not match.
    EXPECT_NE(answer.WideText().find(L"\n" + name + L": "), std::wstring::npos);
}

TEST_F(Scan, StopDuringTheFirstEntryEndsTheWholeListing) {
    Plugin("png.spi", {{"filter", "*.png"}});
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        Bitmap(name, 2, 2, 0);
    Picture("d.png", {0});
    MakeWindow();
    ChooseEntry("");
    // Posted before the listing starts, the stop is carried out when the listing first handles
    // messages.
    PostCall([&] { window->sbStop->Click(); });
    Select(pictures);
    // The stop comes after the first bitmap is added, or while it is read.
    ASSERT_LE(window->ListView1->ItemCount(), 1);
    if (window->ListView1->ItemCount() == 1) {
        EXPECT_EQ(window->ListView1->Items(0)->Caption(), "a.bmp");
    }
    // A stop given while nothing is read changes nothing later.
    window->mnuView_cancelClick(nullptr);
    window->mnuView_readClick(nullptr);
    // Three bitmaps and the PNG: neither the stop that was used nor the idle one above may cut
    // this listing short.
    EXPECT_EQ(window->ListView1->ItemCount(), 4);
}

// The folder is listed once when it is selected; the call is posted after that, so it runs within
// the second listing, started by the read command.
TEST_F(Scan, WhileReadingFolderChangesAreRefusedAndReadOnlyPressesItsButton) {
    for (const char* name : {"a.bmp", "b.bmp"})
        Bitmap(name, 2, 2, 0);
    temp.MakeFolder("pictures\\inner");
    MakeWindow();
    ChooseEntry("*.BMP");
    TTreeNode* inner = SelectAndOpen(pictures);
    ASSERT_NE(inner, nullptr);
    TTreeNode* picturesNode = window->FolderTree1->Selected();
    // Each starts as the opposite of what is expected, so the test fails if the posted call does
    // not run during the listing.
    bool readDown = false, driveEnabled = true, readStillDown = false;
    PostCall([&] {
        readDown = window->sbRead->Down();
        driveEnabled = window->DriveComboEx1->Enabled();
        // Accepted, this would leave the inner folder selected, and that folder holds no pictures.
        // The checks at the end look for the old selection and its two rows.
        window->FolderTree1->SetSelected(inner);
        window->sbRead->Click();
        readStillDown = window->sbRead->Down();
    });
    window->mnuView_readClick(nullptr);
    EXPECT_TRUE(readDown);
    EXPECT_FALSE(driveEnabled);
    EXPECT_TRUE(readStillDown);
    EXPECT_EQ(window->FolderTree1->Selected(), picturesNode);
    EXPECT_EQ(window->ListView1->ItemCount(), 2) << "no second listing";
    EXPECT_FALSE(window->sbRead->Down());
}

namespace {
struct NamedFile {
    std::wstring name;
    int width, height;
    COLORREF color;
};

// Uses the low half of the size, enough for these small files. A path that cannot be found gives
// 0, as the structure starts zeroed.
std::uintmax_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes);
    return attributes.nFileSizeLow;
}
} // namespace

// Names the code page lacks: a best-fit form ("cafe") would read another
// file, a "?" form would name none (or, as a wildcard, several).
TEST_F(Scan, NamesTheCodePageLacksAreListedShownAndReadExactly) {
    TestPlugin& plugin = Plugin("tst.spi", {{"filter", "*.tst"},
                                            {"width", "10"},
                                            {"height", "8"},
                                            {"color", "00ff00"},
                                            {"depth", "8"}});
    // Sizes and colours differ from file to file, so a picture read under the wrong name is
    // noticed. The pair with and without the accent is the case where a best-fit name would open
    // the other file.
    const NamedFile files[] = {
        {L"caf\u00e9.bmp", 5, 4, RGB(255, 0, 0)},
        {L"cafe.bmp", 6, 3, RGB(0, 0, 255)},
        {L"\ud55c.bmp", 7, 2, RGB(255, 255, 0)},
        {L"\U0001F600.bmp", 3, 3, RGB(0, 255, 255)},
        {L"\u65e5\u672c\u8a9e.bmp", 9, 9, RGB(255, 0, 255)},
        {L"\ud55c\U0001F600.tst", 10, 8, RGB(0, 255, 0)},
    };
    std::map<std::wstring, std::wstring> paths;
    // The last four characters decide: the .tst file gets raw bytes for the plug-in, the others
    // become real bitmaps.
    for (const NamedFile& file : files)
        paths[file.name] = file.name.substr(file.name.size() - 4) == L".tst"
                               ? Picture(file.name, {'T', 'S', 'T', 0})
                               : Bitmap(file.name, file.width, file.height, file.color);
    MakeWindow();
    // Making the window may already have called the plug-in, and the exact count of log lines
    // below must cover the listing alone.
    plugin.ClearLog();
    ChooseEntry("");
    DialogAnswerer unreadable(IDOK, "", 1, 1000);
    Select(pictures);
    unreadable.Wait();
    EXPECT_EQ(unreadable.Count(), 0) << unreadable.Text();
    ASSERT_EQ(window->ListView1->ItemCount(), 6);
    for (const NamedFile& file : files) {
        int row = 0;
        // Rows are found by the wide caption, since a name converted to the code page could match
        // two of them. The bound is tested first, so no row past the sixth is asked for.
        while (row < 6 && window->ListView1->Items(row)->WideCaption() != file.name)
            ++row;
        ASSERT_LT(row, 6) << WideToText(file.name);
        const TListItem* item = window->ListView1->Items(row);
        EXPECT_EQ(RowText(row), file.name);
        EXPECT_EQ(item->SubItem(1), std::to_string(SizeOf(paths[file.name])));
        EXPECT_EQ(item->SubItem(3),
                  std::to_string(file.width) + " * " + std::to_string(file.height))
            << WideToText(file.name);
        // Small pictures are not enlarged but centred. Even the 3 x 3 one covers 46 to 48 both
        // ways in a cell of 96, so this point is inside all of them.
        EXPECT_EQ(ThumbnailPixel(item->ImageIndex(), 48, 48), file.color) << WideToText(file.name);
    }
    const std::vector<std::string> log = plugin.Log();
    ASSERT_EQ(log.size(), 3u);
    // The buffer shows the bytes written above, 'T', 'S', 'T' and 0, in hexadecimal. A "|" cannot
    // occur in a Windows file name, so the name passed here cannot be that of another file.
    EXPECT_EQ(log[0], "IsSupported |.tst buffer 54535400");
    // The picture is handed over from memory, as no path in the code page could name this file.
    EXPECT_EQ(log[1].rfind("GetPicture <memory> 4 1 ", 0), 0u) << log[1];
    EXPECT_EQ(log[2], "GetPictureInfo <memory> 4 1");
}

TEST_F(Scan, FileAPluginCannotReadFromMemoryIsMarkedAndNamedInTheBox) {
    // This plug-in refuses pictures given in memory. It can still read plain.tst by its path, but
    // the other file has no path that it could be given.
    Plugin("files.spi", {{"filter", "*.tst"}, {"color", "ff0000"}, {"memory", "2"}});
    Picture(L"\ud55c.tst", {1});
    Picture("plain.tst", {2});
    MakeWindow();
    ChooseEntry("*.tst");
    DialogAnswerer answer(IDOK);
    Select(pictures);
    ASSERT_TRUE(answer.Wait());
    // The box's text is read here in the code page, where the Korean character turns into "?".
    EXPECT_NE(answer.Text().find("?.tst: "), std::string::npos) << answer.Text();
    EXPECT_EQ(answer.Text().find("plain.tst"), std::string::npos) << answer.Text();
    ASSERT_EQ(window->ListView1->ItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const TListItem* item = window->ListView1->Items(row);
        const bool plain = item->WideCaption() == L"plain.tst";
        // Compares two truths: red where the file is plain.tst, and not red where it is the other.
        EXPECT_EQ(ThumbnailPixel(item->ImageIndex(), 48, 48) == RGB(255, 0, 0), plain)
            << item->Caption();
        EXPECT_EQ(item->SubItem(3).empty(), !plain) << item->Caption();
    }
}

TEST_F(Scan, AFolderTheCodePageLacksIsListedByItsExactPath) {
    const std::wstring folder = temp.MakeFolder(L"pictures\\\ud3f4\ub354 caf\u00e9");
    // A sibling that differs only in the accent. A best-fit path would lead here and show red in
    // place of blue.
    temp.MakeFolder(L"pictures\\\ud3f4\ub354 cafe");
    Bitmap(L"\ud3f4\ub354 caf\u00e9\\\ud55c.bmp", 4, 4, RGB(0, 0, 255));
    Bitmap(L"\ud3f4\ub354 cafe\\other.bmp", 4, 4, RGB(255, 0, 0));
    MakeWindow();
    ChooseEntry("*.BMP");
    TTreeNode* node = Select(folder);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->WideText(), L"\ud3f4\ub354 caf\u00e9");
    EXPECT_EQ(window->FolderTree1->GetFolderPath(), folder);
    // One row means that the files of the sibling were not added.
    ASSERT_EQ(window->ListView1->ItemCount(), 1);
    EXPECT_EQ(window->ListView1->Items(0)->WideCaption(), L"\ud55c.bmp");
    EXPECT_EQ(ThumbnailPixel(0, 48, 48), RGB(0, 0, 255));
}

// Neither the shell nor the plug-ins take a path beyond MAX_PATH: the folder
// selected in the tree is listed from the disk, its bitmaps read, a file for a
// plug-in given in memory, and one that its plug-in cannot read so named in
// the box, once.
TEST_F(Scan, AFolderBeyondTheLongestPathIsListedAndWhatNoPluginCanBeGivenIsNamed) {
    TestPlugin& reads = Plugin("reads.spi", {{"filter", "*.tst"}, {"color", "00ff00"}});
    Plugin("names.spi", {{"filter", "*.dat"}, {"color", "ff0000"}, {"memory", "2"}});
    // Each round adds a backslash and 50 equal letters until the full path has at least MAX_PATH +
    // 20 = 280 characters. The letter follows from the length so far: "pictures" has 8, which
    // gives 'i', and the next 59, which gives 'h'. Each name stays well within the 255 characters
    // a single folder may have.
    std::wstring relative = L"pictures";
    while (temp.PathOf(relative).size() < MAX_PATH + 20)
        relative += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + relative.size() % 26));
    const std::wstring folder = temp.MakeFolder(relative);
    // Bitmap and Picture put "pictures\\" in front themselves, so it is cut off here.
    const std::wstring inside = relative.substr(std::wstring(L"pictures\\").size()) + L"\\";
    Bitmap(inside + L"blue.bmp", 4, 4, RGB(0, 0, 255));
    Picture(inside + L"green.tst", {'T', 'S', 'T', 0});
    Picture(inside + L"red.dat", {'D', 'A', 'T', 0});
    MakeWindow();
    reads.ClearLog();
    ChooseEntry("");
    // A second box would come before the listing ends.
    DialogAnswerer answer(IDOK, "", 2);
    TTreeNode* node = Select(folder);
    ASSERT_NE(node, nullptr);
    // The listing is over when Select returns, so a second box would have been counted by now.
    answer.Stop();
    ASSERT_EQ(answer.Count(), 1);
    EXPECT_NE(answer.Text().find("red.dat: パスが長すぎて"), std::string::npos) << answer.Text();
    EXPECT_EQ(answer.Text().find("green.tst"), std::string::npos) << answer.Text();
    EXPECT_EQ(window->FolderTree1->GetFolderPath(), folder);
    // The entries in the order of their texts.
    ASSERT_EQ(Captions(), (std::vector<std::string>{"blue.bmp", "red.dat", "green.tst"}));
    EXPECT_EQ(ThumbnailPixel(0, 48, 48), RGB(0, 0, 255));
    EXPECT_EQ(ThumbnailPixel(2, 48, 48), RGB(0, 255, 0));
    EXPECT_FALSE(Column(0)[0].empty()) << "the type's name";
    // The file that could not be read keeps its row, in its place between the other two, with no
    // size.
    EXPECT_EQ(Column(3)[1], "");
    // Never by its path, which would overrun the plug-in's buffer.
    const std::vector<std::string> log = reads.Log();
    // The loop below would pass on an empty log, so it must first be clear that the plug-in was
    // asked at all.
    ASSERT_FALSE(log.empty());
    for (const std::string& line : log)
        EXPECT_EQ(line.find("pictures\\"), std::string::npos) << line;
}
