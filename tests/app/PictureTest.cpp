/*
 * Exercises the window's LoadPicture and GetThumbnailRect. LoadPicture has two paths: the entry
 * *.BMP has the bitmap file read directly, while *.bmp and *.png go through the plug-in loaded in
 * Spi1. Both fill a bitmap and an info record that the fixture first sets to marker values, so a
 * failed load can be shown to leave them alone. The last test pins the rectangles that pictures of
 * many sizes get in a 96 x 96 cell, at two floating-point precisions.
 */
#include "BitmapSamples.h"
#include "DialogAnswerer.h"
#include "graphics/Bitmap.h"
#include "MainForm.h"
#include "SavedRegistryKey.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include "TempFolder.h"
#include "TestPlugin.h"
#include <float.h>
#include <gtest/gtest.h>
#include <string>

namespace {
// Members are destroyed in reverse order, so the window goes while the folder and the registry
// member still exist.
struct PictureFixture : testing::Test {
    SavedRegistryKey registry;
    TempFolder folder;
    TMainWindow window{nullptr};
    TBitmap bitmap;
    TSpi::PictureInfo info{};

    PictureFixture() {
        bitmap.SetSize(3, 3);
        bitmap.Canvas().Brush().SetColor(RGB(9, 8, 7));
        bitmap.Canvas().FillRect(TRect{0, 0, 3, 3});
        info.colorDepth = 99;
    }

    // Compares with the markers set in the constructor; pixel (2, 2) is the last one the fill
    // reaches.
    bool StillThePreviousPicture() const {
        return bitmap.Width() == 3 && bitmap.Pixel(2, 2) == RGB(9, 8, 7) && info.colorDepth == 99;
    }

    // 7 x 5 differs from the 3 x 3 marker, and its unequal sides would reveal a swapped width and
    // height.
    std::wstring BitmapFile(const std::wstring& name, SampleHeader header, int bits) {
        BitmapSample sample;
        sample.Header = header;
        sample.BitCount = bits;
        sample.Width = 7;
        sample.Height = 5;
        return folder.Write(name, MakeBitmapFile(sample));
    }
};
} // namespace

TEST_F(PictureFixture, BitmapEntryReadsTheFileDirectlyWithItsHeaderValues) {
    const std::wstring path = BitmapFile(L"a.bmp", SampleHeader::Info, 8);
    EXPECT_TRUE(window.LoadPicture(window.Spi1, &bitmap, &info, path, "*.BMP"));
    EXPECT_EQ(bitmap.Width(), 7);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.colorDepth, 8);
}

TEST_F(PictureFixture, EveryHeaderKindIsReadInItsOwnLayout) {
    const struct {
        const char* name;
        SampleHeader header;
        int bits;
    } cases[] = {
        {"core-8.bmp", SampleHeader::Core, 8}, {"core-24.bmp", SampleHeader::Core, 24},
        {"core-1.bmp", SampleHeader::Core, 1}, {"info-4.bmp", SampleHeader::Info, 4},
        {"v4-16.bmp", SampleHeader::V4, 16},   {"v5-32.bmp", SampleHeader::V5, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so values left by an earlier file cannot satisfy the checks.
        TSpi::PictureInfo read{};
        ASSERT_TRUE(window.LoadPicture(window.Spi1, &bitmap, &read,
                                       BitmapFile(TextToWide(c.name), c.header, c.bits), "*.BMP"));
        EXPECT_EQ(read.width, 7);
        EXPECT_EQ(read.height, 5);
        EXPECT_EQ(read.colorDepth, c.bits);
    }
}

// The bitmap reports 3 rows, while info keeps the negative sign that marks a top-down file.
TEST_F(PictureFixture, ATopDownHeightIsTakenAsStored) {
    BitmapSample sample;
    sample.TopDown = true;
    EXPECT_TRUE(window.LoadPicture(window.Spi1, &bitmap, &info,
                                   folder.Write(L"top-down.bmp", MakeBitmapFile(sample)), "*.BMP"));
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(info.height, -3);
}

// The entry is compared with regard to case: the file holds 7 x 5 at 8 bits, so a width of 11 and
// a depth of 24 can only be the plug-in's answers.
TEST_F(PictureFixture, OnlyTheExactBitmapEntryReadsDirectly) {
    TestPlugin plugin(folder.Path(), "bmp.spi",
                      {{"width", "11"}, {"height", "4"}, {"depth", "24"}});
    const std::wstring path = BitmapFile(L"a.bmp", SampleHeader::Info, 8);
    window.Spi1->LoadSpi(plugin.Path());
    EXPECT_TRUE(window.LoadPicture(window.Spi1, &bitmap, &info, path, "*.bmp"));
    window.Spi1->FreeSpi();
    EXPECT_EQ(bitmap.Width(), 11);
    EXPECT_EQ(info.colorDepth, 24);
    const std::vector<std::string> log = plugin.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "GetPictureInfo " + WideToText(path) + " 0 0");
}

// With GetPictureInfo answering 2, the load still succeeds and info comes from the decoded 6 x 2
// picture of 8 bits.
TEST_F(PictureFixture, PictureThatItsPluginCannotDescribeDescribesItself) {
    TestPlugin plugin(folder.Path(), "png.spi",
                      {{"width", "6"}, {"height", "2"}, {"bits", "8"}, {"picture-info", "2"}});
    window.Spi1->LoadSpi(plugin.Path());
    EXPECT_TRUE(
        window.LoadPicture(window.Spi1, &bitmap, &info, folder.Write(L"a.png", {1}), "*.png"));
    window.Spi1->FreeSpi();
    EXPECT_EQ(info.width, 6);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.colorDepth, 8);
}

TEST_F(PictureFixture, BrokenOrMissingBitmapFilesRaise) {
    EXPECT_THROW(
        window.LoadPicture(window.Spi1, &bitmap, &info, folder.PathOf(L"none.bmp"), "*.BMP"),
        EFOpenError);
    EXPECT_THROW(window.LoadPicture(window.Spi1, &bitmap, &info,
                                    folder.Write(L"bad.bmp", {'B', 'M', 1, 2, 3}), "*.BMP"),
                 EInvalidGraphic);
    // Checked after both failures: neither a missing file nor a truncated one may touch the bitmap
    // or info.
    EXPECT_TRUE(StillThePreviousPicture());
}

TEST_F(PictureFixture, UnloadedHostShowsBothMessagesAndChangesNothing) {
    // Must exist before the call, which shows two message boxes in turn and returns only once they
    // are answered.
    DialogAnswerer answer(IDOK, "", 2);
    EXPECT_FALSE(
        window.LoadPicture(window.Spi1, &bitmap, &info, folder.Write(L"a.png", {1}), "*.png"));
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(answer.Texts(),
              (std::vector<std::string>{"PluginがLoadされていません(IsSpported)",
                                        "PluginがLoadされていません(GetPictureInfo)"}));
    EXPECT_TRUE(StillThePreviousPicture());
}

// Small pictures are centred unscaled: 50 x 30 starts at (96 - 50) / 2 = 23. Larger ones shrink to
// fit: 200 x 100 becomes 96 x 48, with its top at 24. The expected values are exact to the pixel,
// so 640 x 480 ends at 83 but 120 x 90 at 84, despite their equal proportions.
TEST_F(PictureFixture, ThumbnailRectangleFollowsTheCellRules) {
    const struct {
        int w, h;
        TRect rect;
    } cases[] = {
        {50, 30, {23, 33, 73, 63}},  {96, 96, {0, 0, 96, 96}},     {0, 0, {48, 48, 48, 48}},
        {97, 97, {0, 0, 96, 96}},    {200, 100, {0, 24, 96, 72}},  {300, 200, {0, 16, 96, 80}},
        {640, 480, {0, 12, 96, 83}}, {1024, 768, {0, 11, 96, 84}}, {120, 90, {0, 12, 96, 84}},
        {480, 640, {12, 0, 83, 96}}, {96, 100, {1, 0, 94, 96}},    {97, 96, {0, 0, 96, 95}},
        {1, 1000, {47, 0, 48, 96}},  {1000, 1, {0, 47, 96, 48}},
    };
    // A plug-in may leave the floating-point unit at double precision.
    const unsigned int saved = _controlfp(0, 0);
    for (unsigned int precision : {_PC_64, _PC_53}) {
        _controlfp(precision, _MCW_PC);
        for (const auto& c : cases) {
            TBitmap picture;
            picture.SetSize(c.w, c.h);
            // Starts at -1, which no case expects, so a rectangle left unset fails.
            TRect rect{-1, -1, -1, -1};
            window.GetThumbnailRect(rect, &picture);
            EXPECT_EQ(rect, c.rect) << c.w << " x " << c.h << " at precision " << precision;
        }
        EXPECT_EQ(_controlfp(0, 0) & _MCW_PC, precision) << "the unit is left as it was";
    }
    // The mask limits the restore to the precision bits; later tests in the process share this
    // setting.
    _controlfp(saved, _MCW_PC);
}
