#include "sysutils/SysUtils.h"
#include <gtest/gtest.h>
#include <string>

TEST(ExactNames, OnlyNamesTheCodePageHoldsHaveAnAnsiForm) {
    const struct {
        const wchar_t* wide;
        bool exact;
        const char* ansi; // the exact form, or what is shown instead if it is sure
    } cases[] = {
        {L"", true, ""},
        {L"cafe.bmp", true, "cafe.bmp"},
        {L"\u65e5\u672c\u8a9e.bmp", true, "日本語.bmp"},
        {L"\uff76\uff9e\uff7f\uff9e\uff73.bmp", true, "ｶﾞｿﾞｳ.bmp"},
        {L"\uff5e.bmp", true, "～.bmp"},
        // A best-fit look-alike would name another file.
        {L"caf\u00e9.bmp", false, "caf?.bmp"},
        {L"\u00bd.bmp", false, "?.bmp"},
        {L"\ud55c.bmp", false, "?.bmp"},
        {L"\U0001F600.bmp", false, nullptr},
        // The wave dash has no form of its own in code page 932.
        {L"\u301c.bmp", false, "?.bmp"},
    };
    for (const auto& c : cases) {
        const std::string shown = AnsiForDisplay(c.wide);
        std::string ansi = "untouched";
        EXPECT_EQ(ExactAnsi(c.wide, ansi), c.exact) << shown;
        EXPECT_EQ(ansi, c.exact ? shown : "untouched");
        // How many "?" stand for a pair of surrogates differs between systems.
        if (c.ansi) {
            EXPECT_EQ(shown, c.ansi);
        } else {
            EXPECT_NE(shown.find('?'), std::string::npos) << shown;
        }
        if (c.exact) {
            EXPECT_EQ(AnsiToWide(shown), c.wide) << shown;
        }
    }
}
