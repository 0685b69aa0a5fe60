/*
 * Puts bitmaps on the real system clipboard through Clipboard()->Assign and reads back, with
 * ReadClipboard, what another program would find there. The tests cover the layout of the rows,
 * the palette, and failures, after which the earlier contents must still be there. They replace
 * whatever the clipboard held before.
 */
#include "BitmapSamples.h"
#include "ClipboardReader.h"
#include "clipbrd/Clipboard.h"
#include "graphics/Bitmap.h"
#include "sysutils/Exceptions.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(Clipboard, APictureGoesOnAsADeviceIndependentBitmapRowsFromTheBottom) {
    TBitmap picture;
    picture.SetSize(3, 2);
    // The two rows get different colours, so their order in the clipboard data can be told apart.
    picture.Canvas().Brush().SetColor(RGB(10, 20, 30));
    picture.Canvas().FillRect(TRect{0, 0, 3, 1});
    picture.Canvas().Brush().SetColor(RGB(200, 100, 50));
    picture.Canvas().FillRect(TRect{0, 1, 3, 2});
    Clipboard()->Assign(picture);
    const ClipboardContents found = ReadClipboard();
    EXPECT_EQ(found.header.biWidth, 3);
    EXPECT_EQ(found.header.biHeight, 2);
    EXPECT_EQ(found.header.biBitCount, 24);
    EXPECT_TRUE(found.bitmap) << "offered as a plain bitmap too";
    EXPECT_FALSE(found.palette);
    // Each row is 9 bytes of pixels padded to 12, so the second stored row, the top of the
    // picture, starts at byte 12.
    ASSERT_EQ(found.rows.size(), 2u * 12);
    // Blue, green, red; the bottom row comes first.
    EXPECT_EQ(std::vector<unsigned char>(found.rows.begin(), found.rows.begin() + 3),
              (std::vector<unsigned char>{50, 100, 200}));
    EXPECT_EQ(std::vector<unsigned char>(found.rows.begin() + 12, found.rows.begin() + 15),
              (std::vector<unsigned char>{30, 20, 10}));
}

TEST(Clipboard, APictureWithAPaletteTakesItAlong) {
    BitmapSample sample;
    sample.BitCount = 8;
    sample.Width = 1;
    sample.Height = 1;
    // The only pixel uses entry 1, so both the stored index and the colour at that entry can be
    // checked.
    sample.Pattern = [](int, int) { return 1u; };
    TempFolder folder;
    TBitmap picture;
    picture.LoadFromFile(folder.Write("palette.bmp", MakeBitmapFile(sample)));
    ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf8bit);

    Clipboard()->Assign(picture);
    const ClipboardContents found = ReadClipboard();
    EXPECT_EQ(found.header.biBitCount, 8);
    ASSERT_EQ(found.colours.size(), 256u);
    const std::uint32_t colour = SamplePaletteColor(8, 1);
    EXPECT_EQ(RGB(found.colours[1].rgbRed, found.colours[1].rgbGreen, found.colours[1].rgbBlue),
              colour);
    ASSERT_FALSE(found.rows.empty());
    EXPECT_EQ(found.rows[0], 1);
    EXPECT_TRUE(found.palette);
}

TEST(Clipboard, WhatCannotBePlacedLeavesTheClipboardAsItWas) {
    PutClipboardText("before");
    TBitmap empty;
    EXPECT_THROW(Clipboard()->Assign(empty), EInvalidOperation);
    EXPECT_EQ(ReadClipboard().text, "before");

    TBitmap picture;
    picture.SetSize(2, 2);
    // Another program holds the clipboard open.
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The second thread keeps the clipboard open until told to stop, which makes OpenClipboard
    // fail for this one. The waits end after five seconds, so a failure cannot hang the run.
    std::thread other([&] {
        OpenClipboard(nullptr);
        SetEvent(opened);
        WaitForSingleObject(done, 5000);
        CloseClipboard();
    });
    WaitForSingleObject(opened, 5000);
    EXPECT_THROW(Clipboard()->Assign(picture), EOSError);
    SetEvent(done);
    // The thread has to have closed the clipboard before it is read again, and to be done with the
    // events before their handles are closed.
    other.join();
    CloseHandle(opened);
    CloseHandle(done);
    EXPECT_EQ(ReadClipboard().text, "before");
}
