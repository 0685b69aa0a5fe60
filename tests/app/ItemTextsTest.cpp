/*
 * Checks the texts shown for a list item: colour count, file date, file size and picture size. The
 * functions are static members of TMainWindow, so no window is made. Dates are built from local
 * time, which lets the expected texts hold in whatever time zone the test runs.
 */
#include "MainForm.h"
#include <gtest/gtest.h>
#include <string>

namespace {
FILETIME LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
    // The third field is the day of the week, which SystemTimeToFileTime ignores, so zero will do.
    SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
    FILETIME localFile, utc;
    SystemTimeToFileTime(&local, &localFile);
    LocalFileTimeToFileTime(&localFile, &utc);
    return utc;
}

std::string DateText(const FILETIME& time) {
    return TMainWindow::FileDateText(time.dwLowDateTime, time.dwHighDateTime);
}
} // namespace

TEST(ItemTexts, ColourCountFollowsTheBitDepth) {
    // Depths between the usual ones need a text as well: -1, 0 and 2 count as two colours, and 15
    // bits read like 16.
    const struct {
        short depth;
        const char* text;
    } cases[] = {{-1, "2色"},      {0, "2色"},      {1, "2色"},      {2, "2色"},
                 {4, "16色"},      {8, "256色"},    {15, "65536色"}, {16, "65536色"},
                 {24, "1677万色"}, {32, "1677万色"}};
    for (const auto& c : cases) {
        TSpi::PictureInfo info{};
        info.colorDepth = c.depth;
        EXPECT_EQ(TMainWindow::ColorCountText(info), c.text) << c.depth;
    }
}

TEST(ItemTexts, DateIsLocalTimeToTheMinuteInFixedWidth) {
    EXPECT_EQ(DateText(LocalTime(1998, 1, 3, 9, 5)), "1998/01/03  09:05");
    EXPECT_EQ(DateText(LocalTime(2024, 12, 31, 0, 0)), "2024/12/31  00:00");
    // Seconds are cut off, not rounded: 23:59:58 stays 23:59 and does not become midnight.
    EXPECT_EQ(DateText(LocalTime(2024, 6, 1, 23, 59, 1)),
              DateText(LocalTime(2024, 6, 1, 23, 59, 58)));
    // Outside what a DOS date holds the text keeps its form.
    EXPECT_EQ(DateText(LocalTime(1970, 2, 1, 12, 30)), "1970/02/01  12:30");
    // Thanks to the leading zeros, texts compare as the times do: 2009/10 comes before 2010/01.
    EXPECT_LT(DateText(LocalTime(2009, 10, 1, 8, 0)), DateText(LocalTime(2010, 1, 1, 7, 0)));
}

TEST(ItemTexts, SizesArePlainNumbers) {
    EXPECT_EQ(TMainWindow::SizeText(0), "0");
    EXPECT_EQ(TMainWindow::SizeText(123456), "123456");
    // 5 * 2^31 does not fit in 32 bits, so a size cut to its low half would show here.
    EXPECT_EQ(TMainWindow::SizeText(std::uint64_t(5) << 31), "10737418240");
    EXPECT_EQ(TMainWindow::PictureSizeText(640, 480), "640 * 480");
    EXPECT_EQ(TMainWindow::PictureSizeText(0, 0), "0 * 0");
}
