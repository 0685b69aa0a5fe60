/*
 * Presents a picture source as one run of bytes, whether it is a memory block or a file read from
 * an offset. Both entry points validate the source first, since later steps rely on a non-null buf
 * and a non-negative len. For a file len is the starting offset, for memory the byte count.
 * startsAsJpeg opens the file on its own and reads just the first bytes, so a decoder can be
 * chosen before the whole is loaded.
 */
#include "PictureBytes.h"
#include "SpiError.h"

#include <cstring>
#include <memory>

namespace {

constexpr unsigned char kJpegStart[] = {0xFF, 0xD8, 0xFF};

struct FileCloser {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
using File = std::unique_ptr<void, FileCloser>;

// The file, positioned at the offset; its size from there.
File openAt(const PictureSource& source, ULONGLONG& rest) {
    File file(CreateFileW(wideFileName(source.buf).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // INVALID_HANDLE_VALUE is not null, so without the release the unique_ptr would pass it to
        // CloseHandle.
        file.release();
        throw SpiError(SPI_FILE_READ_ERROR);
    }
    LARGE_INTEGER size{};
    LARGE_INTEGER offset{};
    offset.QuadPart = source.len;
    // An offset equal to the size is accepted and leaves a rest of 0.
    if (!GetFileSizeEx(file.get(), &size) || offset.QuadPart > size.QuadPart ||
        !SetFilePointerEx(file.get(), offset, nullptr, FILE_BEGIN)) {
        throw SpiError(SPI_FILE_READ_ERROR);
    }
    rest = static_cast<ULONGLONG>(size.QuadPart - offset.QuadPart);
    return file;
}

void readExactly(HANDLE file, unsigned char* into, std::size_t size) {
    while (size > 0) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 24));
        DWORD read = 0;
        // Reading 0 bytes means the file ended early, as it can when another process shortens it
        // after its size was taken; without this test the loop would never end.
        if (!ReadFile(file, into, wanted, &read, nullptr) || read == 0) {
            throw SpiError(SPI_FILE_READ_ERROR);
        }
        into += read;
        size -= read;
    }
}

void requireSource(const PictureSource& source) {
    if (!source.buf || source.len < 0) {
        throw SpiError(SPI_OTHER_ERROR);
    }
    const unsigned int input = source.flag & SPI_INPUT_MASK;
    if (input != SPI_INPUT_FILE && input != SPI_INPUT_MEMORY) {
        throw SpiError(SPI_NO_FUNCTION);
    }
}

bool fromMemory(const PictureSource& source) {
    return (source.flag & SPI_INPUT_MASK) == SPI_INPUT_MEMORY;
}

} // namespace

PictureBytes::PictureBytes(const PictureSource& source) {
    requireSource(source);
    if (fromMemory(source)) {
        // Memory is not copied: the caller's block must outlive this object's use of data_.
        data_ = reinterpret_cast<const unsigned char*>(source.buf);
        size_ = static_cast<std::size_t>(source.len);
        return;
    }
    ULONGLONG rest = 0;
    const File file = openAt(source, rest);
    // Tested before the resize, so a huge file is refused without trying to allocate for it.
    if (rest > 0x7FFFFFFF) {
        throw SpiError(SPI_NO_MEMORY);
    }
    read_.resize(static_cast<std::size_t>(rest));
    readExactly(file.get(), read_.data(), read_.size());
    data_ = read_.data();
    size_ = read_.size();
}

bool startsAsJpeg(const PictureSource& source) {
    requireSource(source);
    if (fromMemory(source)) {
        return static_cast<std::size_t>(source.len) >= sizeof kJpegStart &&
               std::memcmp(source.buf, kJpegStart, sizeof kJpegStart) == 0;
    }
    ULONGLONG rest = 0;
    const File file = openAt(source, rest);
    unsigned char head[sizeof kJpegStart] = {};
    DWORD read = 0;
    return ReadFile(file.get(), head, sizeof head, &read, nullptr) && read == sizeof head &&
           std::memcmp(head, kJpegStart, sizeof head) == 0;
}
