#pragma once

#include <cstddef>

// The longest signature: how many leading bytes hasKnownSignature looks at.
constexpr std::size_t kSignatureBytes = 8;

// Whether a file that starts with these bytes is a picture this plug-in reads.
bool hasKnownSignature(const unsigned char* head, std::size_t size);

// The masks of every file type this plug-in reads, separated by ";".
const char* knownFileMasks();
