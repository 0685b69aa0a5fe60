#include "graphics/Bitmap.h"
#include "ScanFixture.h"
#include "ThumbnailCache.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct Revisit : testing::Test, ScanFixture {
    // Every pixel of each thumbnail, in list order.
    std::vector<std::vector<COLORREF>> Thumbnails() {
        std::vector<std::vector<COLORREF>> all;
        for (int i = 0; i < window->ListView1->ItemCount(); ++i) {
            TBitmap copy;
            Thumbnail(window->ListView1->Items(i)->ImageIndex(), copy);
            std::vector<COLORREF> pixels;
            for (int y = 0; y < copy.Height(); y += 3)
                for (int x = 0; x < copy.Width(); x += 3)
                    pixels.push_back(copy.Pixel(x, y));
            all.push_back(pixels);
        }
        return all;
    }

    std::vector<std::vector<std::string>> Texts() {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < window->ListView1->ItemCount(); ++i) {
            TListItem* item = window->ListView1->Items(i);
            std::vector<std::string> row{item->Caption()};
            for (int column = 0; column < item->SubItemCount(); ++column)
                row.push_back(item->SubItem(column));
            rows.push_back(row);
        }
        return rows;
    }

    int Decodes(const TestPlugin& plugin, const std::string& name) {
        int count = 0;
        for (const std::string& line : plugin.Log())
            count += line.rfind("GetPicture ", 0) == 0 && line.find(name) != std::string::npos;
        return count;
    }

    static void SetWritten(const std::string& path, int secondsLater) {
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        FILETIME written{};
        GetFileTime(file, nullptr, nullptr, &written);
        ULARGE_INTEGER time{{written.dwLowDateTime, written.dwHighDateTime}};
        time.QuadPart += 10'000'000ULL * secondsLater;
        written = {time.LowPart, time.HighPart};
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }
};
} // namespace

TEST_F(Revisit, AFolderListedAgainShowsTheSameAndReadsOnlyTheFilesThatChanged) {
    TestPlugin& plugin =
        Plugin("png.spi", {{"filter", "*.png"}, {"width", "20"}, {"height", "10"}, {"color", "ff0000"}});
    Picture("same.png", {1});
    Picture("resized.png", {2});
    const std::string touched = Picture("touched.png", {3});
    const std::string bitmap = Bitmap("redrawn.bmp", 7, 5, 0x0000FF);
    Bitmap("kept.bmp", 6, 4, 0x00FF00);
    MakeWindow();
    ChooseEntry("");
    Select(pictures);
    const auto texts = Texts();
    const auto thumbnails = Thumbnails();
    ASSERT_EQ(texts.size(), 5u);

    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(Thumbnails(), thumbnails);

    // The plug-in would now answer otherwise: only files read again show it.
    plugin.SetAnswers({{"filter", "*.png"}, {"width", "30"}, {"height", "10"}, {"color", "00ff00"}});
    plugin.ClearLog();
    Picture("resized.png", {2, 2});
    SetWritten(touched, 5);
    Bitmap("redrawn.bmp", 9, 5, 0x0000FF);
    SetWritten(bitmap, 5);
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Decodes(plugin, "same.png"), 0);
    EXPECT_EQ(Decodes(plugin, "resized.png"), 1);
    EXPECT_EQ(Decodes(plugin, "touched.png"), 1);
    std::map<std::string, std::string> sizes;
    for (const auto& row : Texts())
        sizes[row[0]] = row[4];
    EXPECT_EQ(sizes["same.png"], "20 * 10");
    EXPECT_EQ(sizes["resized.png"], "30 * 10");
    EXPECT_EQ(sizes["touched.png"], "30 * 10");
    EXPECT_EQ(sizes["redrawn.bmp"], "9 * 5");
    EXPECT_EQ(sizes["kept.bmp"], "6 * 4");
}

TEST_F(Revisit, AFileReadUnderAnotherPluginIsReadAgain) {
    TestPlugin& first = Plugin("first.spi", {{"filter", "*.png"}, {"width", "20"}});
    TestPlugin& second = Plugin("second.spi", {{"filter", "*.png"}, {"width", "40"}});
    Picture("picture.png", {1});
    MakeWindow();
    window->ComboBox1->SetItemIndex(1);
    Select(pictures);
    window->ComboBox1->SetItemIndex(2);
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Decodes(first, "picture.png") + Decodes(second, "picture.png"), 2);
    window->ComboBox1->SetItemIndex(1);
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Decodes(first, "picture.png") + Decodes(second, "picture.png"), 2)
        << "each plug-in's reading is kept";
}

TEST(ThumbnailCache, PastItsSizeTheThumbnailUsedLongestAgoGoesFirst) {
    TBitmap cell;
    cell.SetSize(96, 96);
    // Two blocks of 64 thumbnails each.
    const std::size_t block = (96 * 3 + 3) / 4 * 4 * 96 * 64;
    TThumbnailCache cache(2 * block);
    auto key = [](const wchar_t* name) {
        return TThumbnailCache::TKey{name, 1, 2, "*.png", "png.spi"};
    };
    const TThumbnailCache::TFacts facts{true, 20, 10, {}};
    cache.Keep(key(L"a"), cell, facts);
    cache.Keep(key(L"b"), cell, facts);
    for (int i = 0; i < 126; ++i)
        cache.Keep(key(std::to_wstring(i).c_str()), cell, facts);
    TThumbnailCache::TFacts found;
    EXPECT_TRUE(cache.Find(key(L"a"), cell, found));
    cache.BeginListing();
    EXPECT_TRUE(cache.Find(key(L"a"), cell, found));
    cache.Keep(key(L"c"), cell, facts);
    EXPECT_TRUE(cache.Find(key(L"a"), cell, found));
    EXPECT_FALSE(cache.Find(key(L"b"), cell, found)) << "used longest ago";
    EXPECT_TRUE(cache.Find(key(L"c"), cell, found));
    EXPECT_TRUE(cache.Find(key(L"125"), cell, found));
    EXPECT_EQ(cache.Bytes(), 2 * block);
    EXPECT_FALSE(cache.Find(TThumbnailCache::TKey{L"a", 1, 3, "*.png", "png.spi"}, cell, found))
        << "another time is another file";
    EXPECT_EQ(found.width, 20);
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_FALSE(cache.Find(key(L"a"), cell, found));
}
