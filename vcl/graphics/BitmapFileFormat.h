#pragma once

// The structure of a Windows bitmap file (.bmp), checked before anything is
// allocated or handed to GDI. Plain C++ without the Windows API, so that it
// also builds on the host for fuzzing.

#include <cstddef>
#include <cstdint>
#include <string>

enum class BitmapHeaderKind {
    Core, // OS/2 BITMAPCOREHEADER, 12 bytes, 3-byte colour entries
    Info, // BITMAPINFOHEADER, 40 bytes
    V4,   // BITMAPV4HEADER, 108 bytes
    V5,   // BITMAPV5HEADER, 124 bytes
};

// The values of the header's compression field.
enum class BitmapCompression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// Largest picture read: each side at most 32768 pixels and at most 64 Mi
// pixels in all, which keeps a 32-bit copy of it within 256 MiB.
constexpr std::int64_t kMaxBitmapSide = 32768;
constexpr std::int64_t kMaxBitmapPixels = std::int64_t(1) << 26;

// Where everything lies in a file that passed the check. Offsets count from
// the file's first byte; every range lies inside the file.
struct BitmapFileLayout {
    BitmapHeaderKind HeaderKind = BitmapHeaderKind::Info;
    std::size_t HeaderSize = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0; // always positive; TopDown tells the row order
    bool TopDown = false;
    std::uint16_t BitCount = 0;
    BitmapCompression Compression = BitmapCompression::Rgb;
    // Channel masks of bit-field pixels; zero for other pictures.
    std::uint32_t RedMask = 0;
    std::uint32_t GreenMask = 0;
    std::uint32_t BlueMask = 0;
    // The colour table of a picture of 1, 4 or 8 bits; empty for deeper ones.
    std::size_t PaletteOffset = 0;
    std::size_t PaletteCount = 0;
    std::size_t PaletteEntrySize = 0;
    // Bytes of one uncompressed row, padded to 4 bytes as in the file.
    std::size_t RowSize = 0;
    // The pixel bytes that may be read: RowSize * Height for uncompressed
    // data, the whole compressed block for RLE.
    std::size_t PixelOffset = 0;
    std::size_t PixelSize = 0;
};

enum class BitmapFileError {
    None,
    TooShort,
    NoSignature,
    UnknownHeader,
    HeaderTruncated,
    BadWidth,
    BadHeight,
    TooLarge,
    BadPlanes,
    BadBitCount,
    BadCompression,
    CompressionMismatch,
    TopDownCompressed,
    MasksTruncated,
    BadMasks,
    PaletteTruncated,
    PixelOffsetInHeader,
    PixelOffsetOutside,
    PixelDataTruncated,
};

// Checks a whole file held in memory and fills layout when it is valid.
BitmapFileError CheckBitmapFile(const unsigned char* data, std::size_t size,
                                BitmapFileLayout& layout);

// Checks a picture held in two blocks, as decoders hand them over: an
// information header with its masks and colour table, and the rows apart.
// Offsets in layout count from the start of each block.
BitmapFileError CheckBitmapInfo(const unsigned char* info, std::size_t infoSize,
                                std::size_t pixelSize, BitmapFileLayout& layout);

// The reason for the user, in the program's own character set.
std::string BitmapFileErrorText(BitmapFileError error);
