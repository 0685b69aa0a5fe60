/*
 * Prepares the folders of test bitmaps, lists files and measures the memory of the process that
 * runs the benchmarks. MakeBitmapFolder compares what ListFiles finds with the names it expects
 * and, on a difference, clears the folder and writes each file from bytes built in memory.
 * TPeakMemory calls PrivateBytes from a second thread, which shares stop_ and peak_ with the
 * owner, so Stop has to join that thread before the peak is final. Failed file writes throw, while
 * failed memory queries come back as zero.
 */
#include "BenchData.h"
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {
const int kBitmapWidth = 64;
const int kBitmapHeight = 48;

void Put16(std::vector<unsigned char>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<unsigned char>(value);
    out[at + 1] = static_cast<unsigned char>(value >> 8);
}

void Put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Gradients, a checker and a disc that move with the index, so that no two
// files look alike.
std::vector<unsigned char> BitmapFile(int index) {
    // Bitmap rows are padded to whole DWORDs: 64 * 3 = 192 is already a multiple of 4 and stays
    // 192, so a file takes 54 + 192 * 48 = 9270 bytes.
    const std::size_t rowSize = (kBitmapWidth * 3 + 3) / 4 * 4;
    const std::size_t pixelOffset = 14 + 40;
    std::vector<unsigned char> file(pixelOffset + rowSize * kBitmapHeight);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    Put32(file, 10, static_cast<std::uint32_t>(pixelOffset));
    Put32(file, 14, 40);
    Put32(file, 18, kBitmapWidth);
    // A positive height means that rows are stored bottom up, so y = 0 below is the picture's
    // lowest row.
    Put32(file, 22, kBitmapHeight);
    Put16(file, 26, 1);
    Put16(file, 28, 24);
    Put32(file, 34, static_cast<std::uint32_t>(rowSize * kBitmapHeight));
    const int cx = index * 7 % kBitmapWidth, cy = index * 11 % kBitmapHeight;
    for (int y = 0; y < kBitmapHeight; ++y) {
        unsigned char* row = &file[pixelOffset + rowSize * y];
        for (int x = 0; x < kBitmapWidth; ++x) {
            const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 100;
            const bool checker = ((x / 8) ^ (y / 8) ^ index) & 1;
            // Bytes go blue, green, red. The casts keep the low eight bits, so sums wrap: x = 63
            // with index 1 gives 252 + 37 = 289, stored as 33.
            row[x * 3] = static_cast<unsigned char>(x * 4 + index * 37);
            row[x * 3 + 1] = static_cast<unsigned char>(disc ? 255 - index : y * 5 + index * 13);
            row[x * 3 + 2] = static_cast<unsigned char>(checker ? index * 29 : 255 - x * 3);
        }
    }
    return file;
}

void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot write " + path);
    DWORD written = 0;
    const BOOL ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size())
        throw std::runtime_error("cannot write " + path);
}

std::string BitmapName(int index) {
    char name[32];
    // Four digits keep the order by name equal to the order by index up to 9999, which
    // MakeBitmapFolder relies on when it compares position by position.
    std::snprintf(name, sizeof name, "bmp%04d.bmp", index);
    return name;
}
} // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder + name;
    return folder + "\\" + name;
}

bool FolderExists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(JoinPath(folder, mask).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back(JoinPath(folder, name));
    return paths;
}

void MakeBitmapFolder(const std::string& folder, int count) {
    const std::vector<std::string> present = ListFiles(folder, "*");
    // The counts are compared first, so present[i] stays in range in the loop. Names decide alone;
    // the files' contents are not read.
    bool complete = present.size() == static_cast<std::size_t>(count);
    for (int i = 0; complete && i < count; ++i)
        complete = present[i] == JoinPath(folder, BitmapName(i));
    if (complete)
        return;
    for (const std::string& path : present)
        DeleteFileA(path.c_str());
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < count; ++i)
        WriteWholeFile(JoinPath(folder, BitmapName(i)), BitmapFile(i));
}

PrivateMemory PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    PrivateMemory memory;
    if (!GetProcessMemoryInfo(GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return memory;
    memory.bytes = counters.PrivateUsage;
    if (memory.bytes == 0) {
        memory.bytes = counters.PagefileUsage;
        memory.counter = "PagefileUsage";
    }
    return memory;
}

TPeakMemory::TPeakMemory()
    : peak_(PrivateBytes().bytes), running_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    const std::size_t before = peak_;
    thread_ = CreateThread(nullptr, 0, Sample, this, 0, nullptr);
    // The wait holds the constructor until the thread runs, so the second reading includes what
    // the thread itself costs: 10 MB before and 11 MB after make own_ 1 MB.
    if (thread_ && running_)
        WaitForSingleObject(running_, INFINITE);
    const std::size_t now = PrivateBytes().bytes;
    own_ = now > before ? now - before : 0;
}

TPeakMemory::~TPeakMemory() {
    Stop();
}

// May be called again, as the destructor does after an explicit Stop: the handles are null by then
// and only the memory is read anew.
std::size_t TPeakMemory::Stop() {
    InterlockedExchange(&stop_, 1);
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (running_) {
        CloseHandle(running_);
        running_ = nullptr;
    }
    const std::size_t now = PrivateBytes().bytes;
    // The samples include the thread's own memory, the reading after its end does not. With a peak
    // of 50 MB, own_ of 1 and 45 now, the answer is 49.
    const std::size_t sampled = peak_ > own_ ? peak_ - own_ : 0;
    return now > sampled ? now : sampled;
}

DWORD WINAPI TPeakMemory::Sample(void* self) {
    auto& sampler = *static_cast<TPeakMemory*>(self);
    SetEvent(sampler.running_);
    while (!InterlockedCompareExchange(&sampler.stop_, 0, 0)) {
        const std::size_t now = PrivateBytes().bytes;
        if (now > sampler.peak_)
            sampler.peak_ = now;
        Sleep(1);
    }
    return 0;
}

std::size_t ImageListBytes(void* imageList) {
    // An image list keeps its images in shared bitmaps, so the entry for image 0 describes the
    // whole list; an empty list has no such entry and counts as 0.
    IMAGEINFO info{};
    if (ImageList_GetImageCount(static_cast<HIMAGELIST>(imageList)) == 0 ||
        !ImageList_GetImageInfo(static_cast<HIMAGELIST>(imageList), 0, &info))
        return 0;
    std::size_t total = 0;
    for (HBITMAP bitmap : {info.hbmImage, info.hbmMask}) {
        BITMAP described{};
        if (bitmap && GetObjectA(bitmap, sizeof described, &described))
            total += static_cast<std::size_t>(described.bmWidthBytes) * described.bmHeight;
    }
    return total;
}
