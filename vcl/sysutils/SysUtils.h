#pragma once

#include <string>
#include <windows.h>

// Text helpers, the way the system sees texts: Shift-JIS, and wide names.

// Upper case by the system's rules.
std::wstring UpperCase(std::wstring text);

std::string IntToStr(long long value);

// The system's message for an error code, in the user's language, without the
// blanks, control characters and full stops at its end.
std::string SysErrorMessage(DWORD code);

// Names come from the shell in wide characters; the ANSI code page holds only
// some of them. A name's ANSI form is used only where it names exactly the
// same thing: no default character, never a best-fit look-alike ("café" is not
// "cafe", which may be another file).

// The exact ANSI form of a wide text; false when it has none.
bool ExactAnsi(const std::wstring& wide, std::string& ansi);
// ANSI text in wide characters, which is always exact.
std::wstring AnsiToWide(const std::string& ansi);
// A text for people to read where only ANSI can be shown: its exact form, or
// "?" for each character the code page lacks. Never a name to act on.
std::string AnsiForDisplay(const std::wstring& wide);
