#include "sysutils/SysUtils.h"

std::wstring UpperCase(std::wstring text) {
    if (!text.empty())
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::string IntToStr(long long value) {
    return std::to_string(value);
}

std::string SysErrorMessage(DWORD code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text(buffer ? buffer : "", length);
    LocalFree(buffer);
    // Blanks, control characters and full stops go from the end, the
    // Japanese full stop too; the last character may take two bytes.
    for (;;) {
        const char* last = CharPrevA(text.c_str(), text.c_str() + text.size());
        const std::string end(last, text.c_str() + text.size());
        if (end != "。" && (end.size() != 1 || (static_cast<unsigned char>(end[0]) > ' ' &&
                                                  end[0] != '.')))
            return text;
        text.resize(static_cast<size_t>(last - text.c_str()));
    }
}

namespace {
// The text in the ANSI code page without best-fit look-alikes; usedDefault
// tells whether a character had to be replaced by the default character.
std::string NoBestFitAnsi(const std::wstring& wide, BOOL& usedDefault) {
    usedDefault = FALSE;
    if (wide.empty())
        return "";
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr,
                                         0, nullptr, &usedDefault);
    std::string ansi(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, ansi.data(), size,
                            nullptr, &usedDefault);
    else
        usedDefault = TRUE;
    return ansi;
}
} // namespace

bool ExactAnsi(const std::wstring& wide, std::string& ansi) {
    BOOL usedDefault = FALSE;
    std::string converted = NoBestFitAnsi(wide, usedDefault);
    // The way back must give the same characters: a code page may map two
    // wide characters to one byte sequence.
    if (usedDefault || AnsiToWide(converted) != wide)
        return false;
    ansi = std::move(converted);
    return true;
}

std::wstring AnsiToWide(const std::string& ansi) {
    if (ansi.empty())
        return L"";
    const int length = static_cast<int>(ansi.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, wide.data(), size);
    return wide;
}

std::string AnsiForDisplay(const std::wstring& wide) {
    BOOL usedDefault = FALSE;
    return NoBestFitAnsi(wide, usedDefault);
}
