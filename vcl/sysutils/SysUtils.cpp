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
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    LocalFree(buffer);
    // Blanks, control characters and full stops go from the end, the
    // Japanese full stop too.
    while (!text.empty() &&
           (text.back() <= L' ' || text.back() == L'.' || text.back() == L'\u3002'))
        text.pop_back();
    return WideToText(text);
}

namespace {
// The code page of the program's own texts.
const UINT TextCodePage = 932;

std::wstring ToWide(UINT codePage, const std::string& text) {
    if (text.empty())
        return L"";
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
    return wide;
}

// The text in a code page without best-fit look-alikes; usedDefault tells
// whether a character had to be replaced by the default character.
std::string NoBestFit(UINT codePage, const std::wstring& wide, BOOL& usedDefault) {
    usedDefault = FALSE;
    if (wide.empty())
        return "";
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                         nullptr, 0, nullptr, &usedDefault);
    std::string narrow(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, narrow.data(),
                            size, nullptr, &usedDefault);
    else
        usedDefault = TRUE;
    return narrow;
}

bool Exact(UINT codePage, const std::wstring& wide, std::string& narrow) {
    BOOL usedDefault = FALSE;
    std::string converted = NoBestFit(codePage, wide, usedDefault);
    // The way back must give the same characters: a code page may map two
    // wide characters to one byte sequence.
    if (usedDefault || ToWide(codePage, converted) != wide)
        return false;
    narrow = std::move(converted);
    return true;
}
} // namespace

std::wstring TextToWide(const std::string& text) {
    return ToWide(TextCodePage, text);
}

std::string WideToText(const std::wstring& wide) {
    BOOL usedDefault = FALSE;
    return NoBestFit(TextCodePage, wide, usedDefault);
}

bool ExactText(const std::wstring& wide, std::string& text) {
    return Exact(TextCodePage, wide, text);
}

bool ExactAnsi(const std::wstring& wide, std::string& ansi) {
    return Exact(CP_ACP, wide, ansi);
}

bool ExactShortAnsi(const std::wstring& path, std::string& ansi) {
    return ExactAnsi(path, ansi) && ansi.size() < MAX_PATH;
}

std::wstring LongPathForm(const std::wstring& path) {
    const std::wstring longPrefix = L"\\\\?\\";
    if (path.size() < MAX_PATH - 12 || path.compare(0, longPrefix.size(), longPrefix) == 0)
        return path;
    if (path.compare(0, 2, L"\\\\") == 0)
        return longPrefix + L"UNC" + path.substr(1);
    return longPrefix + path;
}

std::wstring AnsiToWide(const std::string& ansi) {
    return ToWide(CP_ACP, ansi);
}
