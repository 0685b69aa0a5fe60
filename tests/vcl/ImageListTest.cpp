/*
 * Tests how TImageList keeps its images while its room grows, is reserved ahead or is cleared for
 * reuse. Each image is an 8 by 8 cell filled with a colour worked out from a number, so drawing an
 * image and reading one pixel tells which image lies at that index.
 */
#include "comctrls/ImageList.h"
#include "graphics/Bitmap.h"
#include <gtest/gtest.h>

namespace {
COLORREF ColourOf(int index) {
    // 7 shares no factor with 256, so 256 numbers in a row have different colours; 70 gives
    // RGB(234, 142, 238).
    return RGB(index * 7 % 256, index * 13 % 256, index * 29 % 256);
}

struct ImageListFixture : testing::Test {
    TImageList images{nullptr};
    TBitmap cell;

    ImageListFixture() {
        images.SetSize(8, 8);
        cell.SetSize(8, 8);
    }

    int AddColoured(int index) {
        cell.Canvas().Brush().SetColor(ColourOf(index));
        cell.Canvas().FillRect(TRect{0, 0, 8, 8});
        return images.Add(cell.Handle(), nullptr);
    }

    HBITMAP Bitmap() {
        IMAGEINFO info{};
        ImageList_GetImageInfo(images.Handle(), 0, &info);
        // The bitmap belongs to the system list, so it is not deleted here; the tests just compare
        // its handle.
        return info.hbmImage;
    }

    COLORREF Drawn(int index) {
        TBitmap target;
        target.SetSize(8, 8);
        ImageList_Draw(images.Handle(), index, target.Canvas().Handle(), 0, 0, ILD_NORMAL);
        return GetPixel(target.Canvas().Handle(), 4, 4);
    }
};
} // namespace

TEST_F(ImageListFixture, ImagesKeepTheirPlacesWhetherTheListGrowsOrWasToldAhead) {
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(AddColoured(i), i) << "past the first room the list made";
    images.Reserve(200);
    for (int i = 70; i < 300; ++i)
        ASSERT_EQ(AddColoured(i), i) << "into the room reserved and past it";
    EXPECT_EQ(images.Count(), 300);
    // Among them are the places on either side of 70, where room was reserved, and of 270, where
    // it ran out (70 + 200).
    for (int i : {0, 63, 64, 69, 70, 269, 270, 299})
        EXPECT_EQ(Drawn(i), ColourOf(i)) << "image " << i;
}

TEST_F(ImageListFixture, AnEmptiedListCountsAgainFromNought) {
    images.Reserve(10);
    for (int i = 0; i < 3; ++i)
        AddColoured(i);
    images.Clear();
    EXPECT_EQ(images.Count(), 0);
    EXPECT_EQ(AddColoured(5), 0);
    EXPECT_EQ(Drawn(0), ColourOf(5));
    EXPECT_NO_THROW(images.Reserve(0));
}

// The room kept is the system list's bitmap as it was; room that does not fit
// goes, and none is left for none.
TEST_F(ImageListFixture, AListClearedForAsManyImagesKeepsItsBitmap) {
    const struct {
        int roomKept;
        bool sameBitmap;
        int roomAfter;
    } cases[] = {{100, true, 100}, {60, true, 100}, {49, false, 49}, {150, false, 150}, {0, false, 0}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.roomKept);
        images.Clear();
        images.Reserve(100);
        for (int i = 0; i < 100; ++i)
            AddColoured(i);
        const HBITMAP before = Bitmap();
        images.Clear(test.roomKept);
        EXPECT_EQ(images.Count(), 0);
        // The system list counts its room as images, while Count() gives those added: 0 here, with
        // 100 in the first case.
        EXPECT_EQ(ImageList_GetImageCount(images.Handle()), test.roomAfter);
        if (test.roomAfter == 0)
            continue;
        EXPECT_EQ(Bitmap() == before, test.sameBitmap);
        // Numbers from 200 on give other colours than those left from the first filling, so a
        // stale image would show.
        for (int i = 0; i < test.roomKept; ++i)
            ASSERT_EQ(AddColoured(i + 200), i);
        for (int i : {0, test.roomKept - 1})
            EXPECT_EQ(Drawn(i), ColourOf(i + 200)) << "image " << i;
        EXPECT_EQ(ImageList_GetImageCount(images.Handle()), test.roomAfter) << "nothing grew";
    }
}
