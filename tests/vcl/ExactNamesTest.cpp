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

// Plug-ins keep a name in a buffer of MAX_PATH bytes: a longer ANSI form
// would overrun it, so none is given.
TEST(ExactNames, AnAnsiPathForPluginsFitsTheirBuffers) {
    const bool shiftJis = GetACP() == 932;
    const struct {
        std::wstring wide;
        bool fits;
    } cases[] = {
        {L"C:\\" + std::wstring(MAX_PATH - 4, L'a'), true},
        {L"C:\\" + std::wstring(MAX_PATH - 3, L'a'), false},
        // Counted in bytes: two a character in Shift-JIS.
        {L"C:\\" + std::wstring(128, L'\u65e5'), shiftJis},
        {L"C:\\" + std::wstring(129, L'\u65e5'), false},
        {L"C:\\caf\u00e9.bmp", !shiftJis},
    };
    for (const auto& c : cases) {
        std::string ansi;
        EXPECT_EQ(ExactShortAnsi(c.wide, ansi), c.fits) << c.wide.size() << " characters";
        if (c.fits) {
            EXPECT_EQ(AnsiToWide(ansi), c.wide);
        }
    }
}

// From a folder's limit on, a path goes to the file functions in its long form.
TEST(ExactNames, PathsFromAFoldersLimitOnTakeTheirLongForm) {
    const std::wstring shorter = L"C:\\" + std::wstring(MAX_PATH - 16, L'a');
    const std::wstring longer = shorter + L"b";
    const std::wstring unc = L"\\\\server\\share\\" + std::wstring(MAX_PATH, L'a');
    const struct {
        std::wstring path;
        std::wstring form;
    } cases[] = {
        {L"C:\\pictures\\a.bmp", L"C:\\pictures\\a.bmp"},
        {shorter, shorter},
        {longer, L"\\\\?\\" + longer},
        {unc, L"\\\\?\\UNC\\server\\share\\" + std::wstring(MAX_PATH, L'a')},
        {L"\\\\?\\" + longer, L"\\\\?\\" + longer},
    };
    ASSERT_EQ(shorter.size(), static_cast<size_t>(MAX_PATH - 13));
    for (const auto& c : cases)
        EXPECT_EQ(LongPathForm(c.path), c.form) << c.path.size() << " characters";
}
