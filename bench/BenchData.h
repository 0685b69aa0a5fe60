#pragma once

#include <windows.h>
#include <cstddef>
#include <string>
#include <vector>

std::string JoinPath(const std::string& folder, const std::string& name);
bool FolderExists(const std::string& folder);

// The full paths of the files matching the mask, sorted by name.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask);

// Makes the folder hold exactly bmp0000.bmp ... of count small 24-bit
// bitmaps, each with a pattern of its own; a folder already so is left alone.
void MakeBitmapFolder(const std::string& folder, int count);

// The process's private bytes, as the system counts them. Wine leaves
// PrivateUsage at 0 and counts the process's own memory as PagefileUsage
// (its resident anonymous pages and swap); that one is taken then.
struct PrivateMemory {
    std::size_t bytes = 0;
    const char* counter = "PrivateUsage";
};
PrivateMemory PrivateBytes();

// The most private bytes the process held while the object lived, sampled
// every millisecond on a thread of its own, less what that thread itself
// holds (under Wine some 0.95 MB, whatever its stack).
class TPeakMemory {
public:
    TPeakMemory();
    ~TPeakMemory();
    TPeakMemory(const TPeakMemory&) = delete;
    TPeakMemory& operator=(const TPeakMemory&) = delete;

    // Stops the sampling; the peak so far.
    std::size_t Stop();

private:
    static DWORD WINAPI Sample(void* self);

    volatile LONG stop_ = 0;
    volatile std::size_t peak_ = 0;
    std::size_t own_ = 0;
    HANDLE running_ = nullptr;
    HANDLE thread_ = nullptr;
};

// Bytes the image list's own bitmaps take (image and mask).
std::size_t ImageListBytes(void* imageList);
