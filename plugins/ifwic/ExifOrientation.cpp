/*
 * Finds the Orientation value in TIFF data or in a JPEG's Exif block. jpegOrientation walks the
 * segments before the first scan and passes the TIFF structure in the Exif block to the in-memory
 * overload, which wraps the bytes in a bounds-checked reader. The reader overload checks the
 * header, then searches the first directory entry by entry. Data that is missing or does not fit
 * ends as kAsStored.
 */
#include "ExifOrientation.h"

#include <cstring>

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kEntryBytes = 12;

class ByteOrder {
public:
    explicit ByteOrder(bool bigEndian) : bigEndian_(bigEndian) {}

    std::uint16_t u16(const unsigned char* at) const {
        return static_cast<std::uint16_t>(bigEndian_ ? at[0] << 8 | at[1] : at[1] << 8 | at[0]);
    }
    std::uint32_t u32(const unsigned char* at) const {
        const std::uint32_t high = u16(bigEndian_ ? at : at + 2);
        const std::uint32_t low = u16(bigEndian_ ? at + 2 : at);
        return high << 16 | low;
    }

private:
    bool bigEndian_;
};

int orientationOfEntry(const ByteOrder& order, const unsigned char* entry) {
    if (order.u16(entry + 2) != kShortType || order.u32(entry + 4) != 1) {
        return kAsStored;
    }
    // A short fills the first two of the value field's four bytes in either byte order. Big-endian
    // 00 06 00 00 gives 6 here, where u32 would give 0x00060000.
    const std::uint16_t value = order.u16(entry + 8);
    return value >= 1 && value <= 8 ? value : kAsStored;
}

} // namespace

int tiffOrientation(const TiffBytes& read) {
    unsigned char header[8];
    if (!read(0, sizeof header, header)) {
        return kAsStored;
    }
    const bool little = std::memcmp(header, "II\x2A\0", 4) == 0;
    const bool big = std::memcmp(header, "MM\0\x2A", 4) == 0;
    if (!little && !big) {
        return kAsStored;
    }
    const ByteOrder order(big);
    const std::uint32_t directory = order.u32(header + 4);
    unsigned char count[2];
    if (!read(directory, sizeof count, count)) {
        return kAsStored;
    }
    // Only the first directory is read, so no chain of directories can loop.
    const std::uint32_t entries = order.u16(count);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries follow the two-byte count: with the directory at 8, entry 2 is at 8 + 2 + 24 =
        // 34. The sum is 64 bits wide so that a directory near the 32-bit limit cannot wrap round
        // to a low offset.
        const std::uint64_t at = std::uint64_t{directory} + 2 + std::uint64_t{i} * kEntryBytes;
        unsigned char entry[kEntryBytes];
        if (at > UINT32_MAX || !read(static_cast<std::uint32_t>(at), sizeof entry, entry)) {
            return kAsStored;
        }
        if (order.u16(entry) == kOrientationTag) {
            return orientationOfEntry(order, entry);
        }
    }
    return kAsStored;
}

int tiffOrientation(const unsigned char* tiff, std::size_t size) {
    return tiffOrientation(
        [tiff, size](std::uint32_t offset, std::size_t wanted, unsigned char* into) {
            // The first test keeps size - offset from wrapping below zero; adding offset and
            // wanted instead could overflow.
            if (offset > size || wanted > size - offset) {
                return false;
            }
            std::memcpy(into, tiff + offset, wanted);
            return true;
        });
}

int jpegOrientation(const unsigned char* jpeg, std::size_t size) {
    constexpr unsigned char kExifStart[] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return kAsStored;
    }
    std::size_t at = 2;
    while (at < size && jpeg[at] == 0xFF) {
        // Fill bytes may stand before a marker.
        while (at + 1 < size && jpeg[at + 1] == 0xFF) {
            ++at;
        }
        if (at + 1 >= size) {
            return kAsStored;
        }
        const unsigned char marker = jpeg[at + 1];
        if (marker == 0xDA || marker == 0xD9) { // start of scan, end of image
            return kAsStored;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) { // no length
            at += 2;
            continue;
        }
        if (at + 4 > size) {
            return kAsStored;
        }
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        // The length counts its own two bytes but not the marker's. A length of 16 leaves a
        // 14-byte body and puts the next marker at at + 18.
        if (length < 2 || length > size - at - 2) {
            return kAsStored;
        }
        const unsigned char* body = jpeg + at + 4;
        const std::size_t bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= sizeof kExifStart &&
            std::memcmp(body, kExifStart, sizeof kExifStart) == 0) {
            // TIFF offsets count from the byte after the Exif prefix, so the structure is passed
            // on from there.
            return tiffOrientation(body + sizeof kExifStart, bodySize - sizeof kExifStart);
        }
        at += 2 + length;
    }
    return kAsStored;
}

bool turnsSideways(int orientation) {
    return orientation >= 5 && orientation <= 8;
}
