// Bitmap files read and checked on a thread of their own, taken in order.
#include "BitmapReadAhead.h"
#include "BitmapSamples.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::vector<unsigned char> GoodBitmap(int width, int height = 3) {
    BitmapSample sample;
    sample.Width = width;
    sample.Height = height;
    return MakeBitmapFile(sample);
}
} // namespace

TEST(BitmapReadAhead, GivesEachFileInTheOrderAskedWithWhatItsReadFound) {
    TempFolder folder;
    std::vector<unsigned char> truncated = GoodBitmap(7);
    truncated.resize(20);
    const std::wstring files[] = {folder.Write(L"a.bmp", GoodBitmap(5)),
                                  folder.Write(L"b.bmp", truncated),
                                  folder.PathOf(L"missing.bmp"),
                                  folder.Write(L"d.bmp", GoodBitmap(9))};
    TBitmapReadAhead readAhead;
    for (const std::wstring& file : files)
        readAhead.Ask(file);
    // The width of the picture read, 0 for a file whose check failed, or
    // why the file could not be read.
    const struct {
        int width;
        std::string failure;
    } expected[] = {{5, ""}, {0, ""}, {0, "開けません"}, {9, ""}};
    for (const auto& e : expected) {
        SCOPED_TRACE(std::to_string(e.width) + " " + e.failure);
        TBitmapReadAhead::TRead read;
        ASSERT_TRUE(readAhead.Take(read, nullptr));
        EXPECT_EQ(read.failure, e.failure);
        if (!e.failure.empty())
            continue;
        EXPECT_EQ(read.data.error == BitmapFileError::None, e.width > 0);
        if (e.width == 0)
            continue;
        TBitmap bitmap;
        bitmap.LoadFromFileData(read.data);
        EXPECT_EQ(bitmap.Width(), e.width);
    }
}

TEST(BitmapReadAhead, AWaitForAFileNeverAskedEndsWhenTheWaitIsAbandoned) {
    TBitmapReadAhead readAhead;
    TBitmapReadAhead::TRead read;
    int asked = 0;
    EXPECT_FALSE(readAhead.Take(read, [&](TObject*, bool& abandon) { abandon = ++asked == 3; }));
    EXPECT_EQ(asked, 3);
}

TEST(BitmapReadAhead, GoesWithFilesStillToReadAndMoreThanItKeepsAhead) {
    TempFolder folder;
    // 200 files of 1 MB: more than the thread reads before some are taken.
    const std::wstring file = folder.Write(L"large.bmp", GoodBitmap(600, 580));
    {
        TBitmapReadAhead readAhead;
        for (int i = 0; i < 200; ++i)
            readAhead.Ask(file);
        TBitmapReadAhead::TRead read;
        ASSERT_TRUE(readAhead.Take(read, nullptr));
        EXPECT_TRUE(read.data.error == BitmapFileError::None);
    }
}
