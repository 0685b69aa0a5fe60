/*
 * Opens a file by its wide name and prepares what the plug-in gets: the narrow name, or all the
 * bytes in memory. The constructor only notes the request; Read has to succeed before the buffer,
 * length or head are used.
 */
#include "HostedFile.h"
#include <algorithm>
#include <limits>

namespace {
TKernelHandle OpenForReading(const std::wstring& fileName) {
    // Sharing everything lets the file open even while another program has it open for writing.
    const HANDLE file = CreateFileW(fileName.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW fails with INVALID_HANDLE_VALUE, which is not null and would pass the caller's
    // test.
    return TKernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Reads up to size bytes; how many came, or -1 when reading failed.
long long ReadUpTo(HANDLE file, char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        DWORD read = 0;
        // ReadFile counts in a DWORD, so 1.5 GiB takes at least two reads.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!ReadFile(file, bytes + done, wanted, &read, nullptr))
            return -1;
        if (read == 0)
            break;
        done += read;
    }
    return static_cast<long long>(done);
}
} // namespace

THostedFile::THostedFile(const THostChannel& channel)
    : fileName_(channel.WideTextPart(0)), name_(channel.TextPart(1)),
      inMemory_(channel.Request().Flag == SPI_INPUT_MEMORY) {}

bool THostedFile::Read(bool head) {
    // A plug-in that reads the file on disk itself says when it cannot.
    if (!inMemory_ && !head)
        return true;
    const TKernelHandle file = OpenForReading(fileName_);
    if (!file)
        return false;
    if (!inMemory_)
        return ReadUpTo(file.get(), head_.data(), head_.size()) >= 0;
    LARGE_INTEGER size{};
    // The length must fit a long, with one byte to spare for the resize below.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart >= std::numeric_limits<long>::max())
        return false;
    bytes_.resize(static_cast<std::size_t>(size.QuadPart) + 1);
    const long long read = ReadUpTo(file.get(), bytes_.data(), static_cast<std::size_t>(size.QuadPart));
    if (read < 0)
        return false;
    // What was really read, which is less if the file shrank meanwhile.
    length_ = static_cast<long>(read);
    std::copy_n(bytes_.begin(), std::min<std::size_t>(static_cast<std::size_t>(length_), head_.size()),
                head_.begin());
    return true;
}
