/*
 * Compares SysErrorMessage with what FormatMessageW gives for the same code: the result must be a
 * non-empty beginning of the system's text, without a closing full stop, space or line break.
 */
#include "sysutils/SysUtils.h"
#include <gtest/gtest.h>
#include <string>

TEST(SysErrorMessage, IsTheSystemsTextWithoutItsEnd) {
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT}) {
        wchar_t* raw = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer in
        // raw, hence the cast of raw's address; LocalFree must release it.
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
        const std::string system = WideToText(std::wstring(raw ? raw : L"", length));
        LocalFree(raw);
        const std::string text = SysErrorMessage(code);
        SCOPED_TRACE(system);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(system.compare(0, text.size(), text), 0) << "the system's own words";
        for (const std::string end : {".", " ", "\r", "\n", "。"})
            EXPECT_FALSE(text.size() >= end.size() &&
                         text.compare(text.size() - end.size(), end.size(), end) == 0)
                << "ends in \"" << end << "\"";
    }
}
