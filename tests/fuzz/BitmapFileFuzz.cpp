// libFuzzer target for the bitmap checks: whatever the bytes, a check reads
// none outside them, and what it accepts holds together. The same bytes are
// also checked as a decoder's information block, with a pixel block whose
// size their last two bytes choose.
#include "graphics/BitmapFileFormat.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Unlike assert, this also works in builds with NDEBUG. The abort is what libFuzzer takes for a
// crash, so it keeps the input that caused it.
void Require(bool kept, const char* promise) {
    if (!kept) {
        std::fprintf(stderr, "A bitmap check broke its promise: %s\n", promise);
        std::abort();
    }
}

// Reads every byte of a range, so that the sanitizer sees a range that is not all there.
unsigned Touch(const std::uint8_t* data, std::size_t offset, std::size_t size) {
    // The sum means nothing and may wrap. It is returned so that callers can store it in a
    // volatile, which keeps the reads from being optimised away.
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += data[offset + i];
    return sum;
}

std::size_t HeaderSizeOf(BitmapHeaderKind kind) {
    switch (kind) {
    case BitmapHeaderKind::Core:
        return 12;
    case BitmapHeaderKind::Info:
        return 40;
    case BitmapHeaderKind::V4:
        return 108;
    case BitmapHeaderKind::V5:
        return 124;
    }
    // A kind outside the four gives 0, so the comparison with the layout's header size fails for
    // any real header.
    return 0;
}

void CheckPixels(const BitmapFileLayout& layout, std::size_t size) {
    const auto rowBits = static_cast<std::uint64_t>(layout.Width) * layout.BitCount;
    // Together the bounds allow just the smallest multiple of 4 that holds the row. Five pixels of
    // 24 bits are 120 bits: 16 bytes pass (128), 12 are too few (96) and 20 too many (160, not
    // below 152).
    Require(layout.RowSize % 4 == 0 && layout.RowSize * 8 >= rowBits &&
                layout.RowSize * 8 < rowBits + 32,
            "rows padded to 4 bytes");
    // The file header takes 14 bytes, and the information header follows it.
    Require(layout.PixelOffset >= 14 + layout.HeaderSize, "pixels after the header");
    // The offset is compared with the size first, so the subtraction cannot wrap round.
    Require(layout.PixelSize > 0 && layout.PixelOffset <= size &&
                layout.PixelSize <= size - layout.PixelOffset,
            "pixels inside the file");
    switch (layout.Compression) {
    case BitmapCompression::Rgb:
        Require(layout.PixelSize == static_cast<std::uint64_t>(layout.RowSize) * layout.Height,
                "every row there");
        break;
    case BitmapCompression::BitFields:
        Require(layout.BitCount == 16 || layout.BitCount == 32, "bit fields of 16 or 32 bits");
        // A bit shared by two masks would belong to two colours at once.
        Require((layout.RedMask & layout.GreenMask) == 0 &&
                    (layout.RedMask & layout.BlueMask) == 0 &&
                    (layout.GreenMask & layout.BlueMask) == 0,
                "masks apart");
        Require(layout.PixelSize == static_cast<std::uint64_t>(layout.RowSize) * layout.Height,
                "every row there");
        break;
    case BitmapCompression::Rle8:
        // Run-length data has no fixed size per row, so no exact PixelSize is required here, only
        // the range checked above.
        Require(layout.BitCount == 8 && !layout.TopDown, "RLE8 of 8 bits, bottom-up");
        break;
    case BitmapCompression::Rle4:
        Require(layout.BitCount == 4 && !layout.TopDown, "RLE4 of 4 bits, bottom-up");
        break;
    }
}

void CheckPalette(const BitmapFileLayout& layout) {
    if (layout.BitCount > 8) {
        Require(layout.PaletteCount == 0, "no table for direct colours");
        return;
    }
    const bool core = layout.HeaderKind == BitmapHeaderKind::Core;
    Require(layout.PaletteEntrySize == (core ? 3u : 4u), "entry size");
    // A pixel of 4 bits can index 1 << 4 = 16 entries, so a larger table is refused.
    Require(layout.PaletteCount >= 1 && layout.PaletteCount <= (1u << layout.BitCount),
            "no more entries than the depth indexes");
    // With a 40-byte header the table starts at 54 or later; 16 entries of 4 bytes from there end
    // at 118, and the pixels may not start before that.
    Require(layout.PaletteOffset >= 14 + layout.HeaderSize &&
                layout.PaletteOffset + layout.PaletteCount * layout.PaletteEntrySize <=
                    layout.PixelOffset,
            "table between header and pixels");
}

void CheckAsInformationBlock(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return;
    const std::size_t infoSize = size - 2;
    // The two bytes are a little-endian size from 0 to 65535: 0x10 then 0x01 gives 272. They are
    // left out of infoSize, so the check must not read them as part of the block.
    const std::size_t pixelSize = data[infoSize] | data[infoSize + 1] << 8;
    BitmapFileLayout layout;
    if (CheckBitmapInfo(data, infoSize, pixelSize, layout) != BitmapFileError::None)
        return;
    // Here the pixels have a block of their own, so their offset counts from its start and not
    // from the header.
    Require(layout.PixelOffset == 0 && layout.PixelSize > 0 && layout.PixelSize <= pixelSize,
            "pixels inside their block");
    Require(layout.PaletteCount == 0 ||
                layout.PaletteOffset + layout.PaletteCount * layout.PaletteEntrySize <= infoSize,
            "colour table inside the information block");
    // Only the colour table is read, as the pixel block is just a size with no bytes behind it.
    // With no entries nothing is read.
    volatile unsigned sink =
        Touch(data, layout.PaletteOffset, layout.PaletteCount * layout.PaletteEntrySize);
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs on every input, also on those that the file check below rejects.
    CheckAsInformationBlock(data, size);
    BitmapFileLayout layout;
    const BitmapFileError error = CheckBitmapFile(data, size, layout);
    if (error != BitmapFileError::None) {
        Require(!BitmapFileErrorText(error).empty(), "a reason for each error");
        return 0;
    }
    Require(layout.HeaderSize == HeaderSizeOf(layout.HeaderKind), "header size of its kind");
    // The product is taken in 64 bits so that it cannot overflow before it is compared.
    Require(layout.Width >= 1 && layout.Width <= kMaxBitmapSide && layout.Height >= 1 &&
                layout.Height <= kMaxBitmapSide &&
                static_cast<std::int64_t>(layout.Width) * layout.Height <= kMaxBitmapPixels,
            "a sane size");
    // The layout's arithmetic is checked before Touch uses it, so a bad range is reported by the
    // promise it broke rather than as a bare memory error.
    CheckPixels(layout, size);
    CheckPalette(layout);
    volatile unsigned sink =
        Touch(data, layout.PixelOffset, layout.PixelSize) +
        Touch(data, layout.PaletteOffset, layout.PaletteCount * layout.PaletteEntrySize);
    (void)sink;
    return 0;
}
