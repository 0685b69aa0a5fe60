#pragma once

#include <windows.h>

#include <cstddef>

// Reads up to size bytes from the start of an open file and puts the file
// pointer back where it was; returns how many bytes it read.
std::size_t readFileStart(HANDLE file, unsigned char* buffer, DWORD size);
