#include "BitmapSamples.h"
#include "clipbrd/Clipboard.h"
#include "graphics/Bitmap.h"
#include "sysutils/Exceptions.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
// What another program finds on the clipboard.
struct Found {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;
    std::vector<unsigned char> rows;
    bool bitmap = false;
    bool palette = false;
    std::string text;
};

Found ReadClipboard() {
    Found found;
    if (!OpenClipboard(nullptr))
        return found;
    found.bitmap = GetClipboardData(CF_BITMAP) != nullptr;
    found.palette = IsClipboardFormatAvailable(CF_PALETTE) != 0;
    if (HANDLE dib = GetClipboardData(CF_DIB)) {
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(dib));
        std::memcpy(&found.header, bytes, sizeof found.header);
        const auto* colours = reinterpret_cast<const RGBQUAD*>(bytes + found.header.biSize);
        found.colours.assign(colours, colours + found.header.biClrUsed);
        const unsigned char* rows =
            reinterpret_cast<const unsigned char*>(colours + found.header.biClrUsed);
        found.rows.assign(rows, rows + found.header.biSizeImage);
        GlobalUnlock(dib);
    }
    if (HANDLE text = GetClipboardData(CF_TEXT)) {
        found.text = static_cast<const char*>(GlobalLock(text));
        GlobalUnlock(text);
    }
    CloseClipboard();
    return found;
}

void PutText(const char* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}
} // namespace

TEST(Clipboard, APictureGoesOnAsADeviceIndependentBitmapRowsFromTheBottom) {
    TBitmap picture;
    picture.SetSize(3, 2);
    picture.Canvas().Brush().SetColor(RGB(10, 20, 30));
    picture.Canvas().FillRect(TRect{0, 0, 3, 1});
    picture.Canvas().Brush().SetColor(RGB(200, 100, 50));
    picture.Canvas().FillRect(TRect{0, 1, 3, 2});
    Clipboard()->Assign(picture);
    const Found found = ReadClipboard();
    EXPECT_EQ(found.header.biWidth, 3);
    EXPECT_EQ(found.header.biHeight, 2);
    EXPECT_EQ(found.header.biBitCount, 24);
    EXPECT_TRUE(found.bitmap) << "offered as a plain bitmap too";
    EXPECT_FALSE(found.palette);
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
    sample.Pattern = [](int, int) { return 1u; };
    TempFolder folder;
    TBitmap picture;
    picture.LoadFromFile(folder.Write("palette.bmp", MakeBitmapFile(sample)));
    ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf8bit);

    Clipboard()->Assign(picture);
    const Found found = ReadClipboard();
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
    PutText("before");
    TBitmap empty;
    EXPECT_THROW(Clipboard()->Assign(empty), EInvalidOperation);
    EXPECT_EQ(ReadClipboard().text, "before");

    TBitmap picture;
    picture.SetSize(2, 2);
    // Another program holds the clipboard open.
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        OpenClipboard(nullptr);
        SetEvent(opened);
        WaitForSingleObject(done, 5000);
        CloseClipboard();
    });
    WaitForSingleObject(opened, 5000);
    EXPECT_THROW(Clipboard()->Assign(picture), EOSError);
    SetEvent(done);
    other.join();
    CloseHandle(opened);
    CloseHandle(done);
    EXPECT_EQ(ReadClipboard().text, "before");
}
