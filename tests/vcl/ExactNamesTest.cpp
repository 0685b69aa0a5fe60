#include "sysutils/SysUtils.h"
#include <gtest/gtest.h>
#include <string>

// The program's texts are Shift-JIS on every system, whatever its ANSI code page.
TEST(ExactNames, OnlyNamesShiftJisHoldsHaveAnExactText) {
    const struct {
        const wchar_t* wide;
        bool exact;
        const char* text; // the exact form, or what is shown instead if it is sure
    } cases[] = {
        {L"", true, ""},
        {L"cafe.bmp", true, "cafe.bmp"},
        {L"\u65e5\u672c\u8a9e.bmp", true, "日本語.bmp"},
        {L"\uff76\uff9e\uff7f\uff9e\uff73.bmp", true, "ｶﾞｿﾞｳ.bmp"},
        {L"\uff5e.bmp", true, "～.bmp"},
        // A best-fit look-alike would name another file.
        {L"caf\u00e9.bmp", false, "caf?.bmp"},
        {L"\u00c1rger.jpg", false, "?rger.jpg"},
        {L"\u00bd.bmp", false, "?.bmp"},
        {L"\ud55c.bmp", false, "?.bmp"},
        {L"\U0001F600.bmp", false, nullptr},
        // The wave dash has no form of its own in code page 932.
        {L"\u301c.bmp", false, "?.bmp"},
    };
    for (const auto& c : cases) {
        const std::string shown = WideToText(c.wide);
        std::string text = "untouched";
        EXPECT_EQ(ExactText(c.wide, text), c.exact) << shown;
        EXPECT_EQ(text, c.exact ? shown : "untouched");
        // How many "?" stand for a pair of surrogates differs between systems.
        if (c.text) {
            EXPECT_EQ(shown, c.text);
        } else {
            EXPECT_NE(shown.find('?'), std::string::npos) << shown;
        }
        if (c.exact) {
            EXPECT_EQ(TextToWide(shown), c.wide) << shown;
        }
    }
}

// Plug-ins take names in the system's ANSI code page: exact there or not at all.
TEST(ExactNames, AnAnsiFormIsExactInTheSystemsCodePage) {
    const struct {
        const wchar_t* wide;
        UINT codePage; // the one system code page of the two that holds it, or 0 for both
    } cases[] = {
        {L"cafe.bmp", 0},
        {L"caf\u00e9.bmp", 1252},
        {L"\u65e5\u672c\u8a9e.bmp", 932},
        {L"\ud55c.bmp", 1},
    };
    for (const auto& c : cases) {
        const bool exact = c.codePage == 0 || c.codePage == GetACP();
        std::string ansi = "untouched";
        EXPECT_EQ(ExactAnsi(c.wide, ansi), exact) << WideToText(c.wide) << " in " << GetACP();
        if (exact)
            EXPECT_EQ(AnsiToWide(ansi), c.wide) << ansi;
        else
            EXPECT_EQ(ansi, "untouched");
    }
}
