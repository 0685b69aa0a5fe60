#pragma once

#include <string>
#include <windows.h>

// Text helpers over Shift-JIS strings, the way the system sees them.

// Upper case by the system's rules (double-byte characters are kept).
std::string UpperCase(std::string text);

std::string IntToStr(long long value);

// The system's message for an error code, without trailing dots and blanks.
std::string SysErrorMessage(DWORD code);
