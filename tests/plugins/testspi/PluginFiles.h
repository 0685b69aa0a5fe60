#pragma once

#include <string>

// The files of the test plug-in: its own module, the answers beside it and its call log.

// The full file name of this module, e.g. C:\tmp\png.spi.
std::string ownModulePath();
// The whole file, or nothing when it cannot be read.
std::string readWholeFile(const std::string& path);
// Appends the text to the file, making it if need be; failures are ignored.
void appendToFile(const std::string& path, const std::string& text);
