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

// The program's own texts are Shift-JIS, whatever the system's ANSI code
// page: windows, the registry and the system take them wide, converted here
// and nowhere else.
std::wstring TextToWide(const std::string& text);
// A wide text as the program's text: "?" for each character Shift-JIS lacks.
// For people to read, never a name to act on.
std::string WideToText(const std::wstring& wide);
// The exact Shift-JIS form of a wide text; false when it has none.
bool ExactText(const std::wstring& wide, std::string& text);

// Names come from the shell in wide characters; plug-ins take them in the
// system's ANSI code page, which holds only some of them. A name's ANSI form
// is used only where it names exactly the same thing: no default character,
// never a best-fit look-alike ("café" is not "cafe", which may be another
// file).

// The exact ANSI form of a wide text; false when it has none.
bool ExactAnsi(const std::wstring& wide, std::string& ansi);
// The exact ANSI form of a path that fits a buffer of MAX_PATH bytes, as
// programs of that kind take one; false when it has none or is longer.
bool ExactShortAnsi(const std::wstring& path, std::string& ansi);
// ANSI text in wide characters, which is always exact.
std::wstring AnsiToWide(const std::string& ansi);

// A full path as the file functions take it however long it is: from the
// length of a folder's limit (MAX_PATH - 12) on, in its long form
// ("\\?\X:\...", "\\?\UNC\server\share\..."); shorter, as it is.
std::wstring LongPathForm(const std::wstring& path);
