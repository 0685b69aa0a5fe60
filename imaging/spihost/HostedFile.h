#pragma once

#include "HostChannel.h"
#include <array>
#include <string>
#include <vector>

// A file as the plug-in is given it (a Decode or Describe request): its path
// on disk, or its bytes, read here by the file's exact name.
class THostedFile {
public:
    explicit THostedFile(const THostChannel& channel);

    // Reads what the plug-in is given, and the first bytes when asked;
    // false when the file cannot be read.
    bool Read(bool head);
    LPCSTR Buffer() const { return inMemory_ ? bytes_.data() : name_.c_str(); }
    long Length() const { return inMemory_ ? length_ : 0; }
    unsigned int Flag() const { return inMemory_ ? SPI_INPUT_MEMORY : SPI_INPUT_FILE; }
    // The name IsSupported is given.
    LPCSTR Name() const { return name_.c_str(); }
    // The file's first 2 KB, zero-filled past its end, as IsSupported takes them.
    const char* Head() const { return head_.data(); }

private:
    std::wstring fileName_;
    std::string name_;
    bool inMemory_;
    std::array<char, 2048> head_{};
    // Never empty, so that even an empty file is given as a valid address.
    std::vector<char> bytes_ = std::vector<char>(1);
    long length_ = 0;
};
