#include "classes/FileStream.h"
#include "DialogAnswerer.h"
#include "graphics/Bitmap.h"
#include "graphics/Font.h"
#include "MessagePump.h"
#include "PostedCall.h"
#include "ScanFixture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <sstream>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
const COLORREF kWhite = RGB(255, 255, 255);

struct Scan : testing::Test, ScanFixture {
    std::vector<std::string> Sorted(std::vector<std::string> texts) {
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};
} // namespace

TEST_F(Scan, ListsTheFilesOfTheChosenTypeWithTheirTexts) {
    Plugin("png.spi", {{"filter", "*.png"}, {"width", "50"}, {"height", "30"}, {"depth", "24"}});
    const std::string bmp = Bitmap("one.bmp", 7, 5, 0x0000FF);
    Bitmap("two.BMP", 7, 5, 0x00FF00);
    Picture("three.png", {1, 2, 3});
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
    const int first = captions[0] == "one.bmp" ? 0 : 1;
    TListItem* item = window->ListView1->Items(first);
    const TFileStream file(bmp, TFileMode::OpenRead);
    EXPECT_EQ(item->SubItem(1), std::to_string(file.Size()));
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    GetFileAttributesExA(bmp.c_str(), GetFileExInfoStandard, &attributes);
    EXPECT_EQ(item->SubItem(2),
              TMainWindow::FileDateText(attributes.ftLastWriteTime.dwLowDateTime,
                                        attributes.ftLastWriteTime.dwHighDateTime));
    EXPECT_EQ(item->SubItem(3), "7 * 5");
    EXPECT_EQ(item->SubItem(4), "1677万色");
    EXPECT_FALSE(item->SubItem(0).empty());
    EXPECT_EQ(window->ListView1->Items(2)->SubItem(3), "50 * 30");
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
    Plugin("multi.spi", {{"filter", "*.tif; *.tiff"}});
    Plugin("twin.spi", {{"filter", "*.tiff"}});
    for (const char* name : {"a.jpg", "b.jpeg", "c.JPE", "d.tif", "e.TIFF", "f.bmp.txt"})
        Picture(name, {0});
    Bitmap("g.bmp", 2, 2, 0);
    MakeWindow();
    ChooseEntry("*.JPG");
    Select(pictures);
    EXPECT_EQ(Sorted(Captions()), (std::vector<std::string>{"a.jpg", "b.jpeg", "c.JPE"}));
    ChooseEntry("");
    window->mnuView_readClick(nullptr);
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
    loaded[0]->SetAnswers({{"filter", "*.png"}, {"picture", "3"}});
    Picture("broken.png", {2});
    window->mnuView_readClick(nullptr);
    ASSERT_EQ(window->ListView1->ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TListItem* item = window->ListView1->Items(i);
        EXPECT_EQ(item->SubItem(3), "") << item->Caption();
        EXPECT_EQ(item->SubItem(4), "") << item->Caption();
        EXPECT_NE(ThumbnailPixel(item->ImageIndex(), 48, 40), RGB(255, 0, 0)) << item->Caption();
        EXPECT_NE(ThumbnailPixel(item->ImageIndex(), 48, 40), kWhite) << "marked as unreadable";
    }
}

TEST_F(Scan, AFileThatItsPluginCannotDescribeShowsItsOwnColoursNotTheFileBefore) {
    TestPlugin& plugin = Plugin("png.spi", {{"filter", "*.png"}, {"bits", "16"}});
    Picture("a.png", {1});
    Picture("b.png", {2});
    MakeWindow();
    ChooseEntry("*.png");
    // After the first file, the plug-in decodes 24 bits and cannot describe them.
    PostCall([&] {
        plugin.SetAnswers({{"filter", "*.png"}, {"bits", "24"}, {"picture-info", "2"}});
    });
    Select(pictures);
    EXPECT_EQ(Column(4), (std::vector<std::string>{"65536色", "1677万色"}));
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
    for (int y = cell.Height() * 2 / 3; y < cell.Height(); ++y)
        for (int x = 0; x < cell.Width(); ++x)
            if (GetGValue(cell.Pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    TFont font;
    font.SetName("ＭＳ Ｐゴシック");
    font.SetHeight(-12);
    font.SetCharset(SHIFTJIS_CHARSET);
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font.Handle());
    SIZE text{};
    const std::string mark = "読み込めません";
    GetTextExtentPoint32A(dc, mark.c_str(), static_cast<int>(mark.size()), &text);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    ASSERT_LE(text.cx, cell.Width() - 4);
    EXPECT_GT(left, 0) << "not clipped on the left";
    EXPECT_LT(right, cell.Width() - 1) << "nor on the right";
    EXPECT_GE(right - left + 1, text.cx - 4) << "the whole text, in the 12-pixel font";
    EXPECT_LE(right - left + 1, text.cx);
    EXPECT_LE(std::abs(left + right + 1 - cell.Width()), 3) << "centred";
}

TEST_F(Scan, UnreadableBitmapsAreListedAndNamedOnceTheListingEndsUnderTheirFolder) {
    Bitmap("a.bmp", 3, 3, 0xFF0000);
    Picture("b.bmp", {'B', 'M', 0, 0});
    Picture("c.bmp", {});
    const std::string locked = Bitmap("d.bmp", 3, 3, 0x00FF00);
    MakeWindow();
    ChooseEntry("*.BMP");
    const HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    DialogAnswerer answer(IDOK);
    Select(pictures);
    CloseHandle(lock);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(Sorted(Captions()), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d.bmp"}));

    std::vector<std::string> lines;
    std::istringstream text(answer.Text());
    for (std::string line; std::getline(text, line);)
        if (!line.empty())
            lines.push_back(line);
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
    EXPECT_EQ(sorted[2], "d.bmp: 開けません");
}

TEST_F(Scan, StopDuringTheFirstEntryEndsTheWholeListing) {
    Plugin("png.spi", {{"filter", "*.png"}});
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        Bitmap(name, 2, 2, 0);
    Picture("d.png", {0});
    MakeWindow();
    ChooseEntry("");
    PostCall([&] { window->sbStop->Click(); });
    Select(pictures);
    EXPECT_EQ(window->ListView1->ItemCount(), 1);
    // A stop given while nothing is read changes nothing later.
    window->mnuView_cancelClick(nullptr);
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(window->ListView1->ItemCount(), 4);
}

TEST_F(Scan, WhileReadingFolderChangesAreRefusedAndReadOnlyPressesItsButton) {
    for (const char* name : {"a.bmp", "b.bmp"})
        Bitmap(name, 2, 2, 0);
    temp.MakeFolder("pictures\\inner");
    MakeWindow();
    ChooseEntry("*.BMP");
    TTreeNode* picturesNode = Select(pictures);
    ASSERT_NE(picturesNode, nullptr);
    picturesNode->Expand(false);
    TTreeNode* inner = picturesNode->GetFirstChild();
    ASSERT_NE(inner, nullptr);
    bool readDown = false, driveEnabled = true, readStillDown = false;
    PostCall([&] {
        readDown = window->sbRead->Down();
        driveEnabled = window->DriveComboEx1->Enabled();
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
