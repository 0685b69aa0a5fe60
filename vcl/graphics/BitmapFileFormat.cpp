/*
 * Checks the structure of a Windows bitmap, given as a whole file or as separate header and pixel
 * blocks, and works out where its parts lie. Header values are first gathered in a HeaderFields;
 * then geometry, format, colours and pixel range are checked in that order, because later steps
 * use what earlier ones stored or proved. The first failure ends the chain and becomes the result.
 * Both public checks fill a local layout and copy it to the caller's only on success, so a failed
 * check leaves the caller's layout untouched.
 */
#include "graphics/BitmapFileFormat.h"

namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint64_t kInfoMasksSize = 12; // three masks after a 40-byte header

// Little-endian and read byte by byte, so p needs no alignment: bytes 34 12 give 0x1234. The
// readers check no length; callers must have done so.
std::uint16_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened before its shift, since p[3] << 24 on a plain int could reach the sign bit.
std::uint32_t ReadU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t ReadI32(const unsigned char* p) {
    return static_cast<std::int32_t>(ReadU32(p));
}

// The header's fields, widened so that no check can overflow.
struct HeaderFields {
    BitmapHeaderKind kind = BitmapHeaderKind::Info;
    std::uint64_t headerSize = 0;
    std::int64_t width = 0;
    // Signed, because an information header marks top-down rows with a negative height.
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    // Stays 0, which is Rgb, for a core header, as that has no such field; imageSize and
    // colorsUsed stay 0 likewise.
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    // Filled from the header itself for V4 and V5, but by LocateColours from the bytes behind a
    // 40-byte header.
    std::uint32_t masks[3] = {};
    // Set only when a file header is read; CheckBitmapInfo leaves it 0 and does not use it.
    std::uint64_t pixelOffset = 0;
};

// The size alone identifies the header. Any other size is refused, and kind then keeps its old
// value.
bool HeaderKindOf(std::uint32_t headerSize, BitmapHeaderKind& kind) {
    switch (headerSize) {
    case 12:
        kind = BitmapHeaderKind::Core;
        return true;
    case 40:
        kind = BitmapHeaderKind::Info;
        return true;
    case 108:
        kind = BitmapHeaderKind::V4;
        return true;
    case 124:
        kind = BitmapHeaderKind::V5;
        return true;
    default:
        return false;
    }
}

void ReadCoreHeader(const unsigned char* header, HeaderFields& fields) {
    fields.width = ReadU16(header + 4);
    fields.height = ReadU16(header + 6);
    fields.planes = ReadU16(header + 8);
    fields.bitCount = ReadU16(header + 10);
}

// Needs fields.kind set beforehand: a 40-byte header ends where the masks of V4 and V5 begin, so
// reading them there would go past the length that ReadInfo checked.
void ReadInfoHeader(const unsigned char* header, HeaderFields& fields) {
    fields.width = ReadI32(header + 4);
    fields.height = ReadI32(header + 8);
    fields.planes = ReadU16(header + 12);
    fields.bitCount = ReadU16(header + 14);
    fields.compression = ReadU32(header + 16);
    fields.imageSize = ReadU32(header + 20);
    fields.colorsUsed = ReadU32(header + 32);
    if (fields.kind != BitmapHeaderKind::Info) {
        for (int i = 0; i < 3; ++i)
            fields.masks[i] = ReadU32(header + 40 + 4 * i);
    }
}

// Reads the information header that starts at data + start.
BitmapFileError ReadInfo(const unsigned char* data, std::size_t size, std::uint64_t start,
                         HeaderFields& fields) {
    // The size field must fit before it can be read; the rest of the header is checked once that
    // size is known.
    if (size < start + 4)
        return BitmapFileError::TooShort;
    const std::uint32_t headerSize = ReadU32(data + start);
    if (!HeaderKindOf(headerSize, fields.kind))
        return BitmapFileError::UnknownHeader;
    // The subtraction cannot wrap, as size is at least start + 4 here.
    if (size - start < headerSize)
        return BitmapFileError::HeaderTruncated;
    fields.headerSize = headerSize;
    const unsigned char* header = data + start;
    if (fields.kind == BitmapHeaderKind::Core)
        ReadCoreHeader(header, fields);
    else
        ReadInfoHeader(header, fields);
    return BitmapFileError::None;
}

BitmapFileError ReadFileHeader(const unsigned char* data, std::size_t size, HeaderFields& fields) {
    if (size < kFileHeaderSize + 4)
        return BitmapFileError::TooShort;
    if (data[0] != 'B' || data[1] != 'M')
        return BitmapFileError::NoSignature;
    // Only this offset is taken from the file header besides the signature. The file length stored
    // there is not consulted; size sets the bounds.
    fields.pixelOffset = ReadU32(data + 10);
    return ReadInfo(data, size, kFileHeaderSize, fields);
}

BitmapFileError CheckGeometry(const HeaderFields& fields, BitmapFileLayout& layout) {
    if (fields.width <= 0)
        return BitmapFileError::BadWidth;
    if (fields.height == 0)
        return BitmapFileError::BadHeight;
    // Negated in 64 bits, so that even -2147483648 has a positive counterpart.
    const std::int64_t height = fields.height < 0 ? -fields.height : fields.height;
    // The sides are tested before the product is formed. 32768 x 2048 is exactly 2^26 pixels and
    // passes; 32768 x 2049 does not.
    if (fields.width > kMaxBitmapSide || height > kMaxBitmapSide ||
        fields.width * height > kMaxBitmapPixels)
        return BitmapFileError::TooLarge;
    if (fields.planes != 1)
        return BitmapFileError::BadPlanes;
    layout.Width = static_cast<std::int32_t>(fields.width);
    layout.Height = static_cast<std::int32_t>(height);
    layout.TopDown = fields.height < 0;
    return BitmapFileError::None;
}

// 16 and 32 bits are refused with a core header, which has no compression field or masks to
// describe them.
bool KnownBitCount(BitmapHeaderKind kind, std::uint16_t bitCount) {
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        return true;
    case 16:
    case 32:
        return kind != BitmapHeaderKind::Core;
    default:
        return false;
    }
}

// Rgb goes with every depth that KnownBitCount has let through, so it needs no test of its own.
bool CompressionFits(BitmapCompression compression, std::uint16_t bitCount) {
    switch (compression) {
    case BitmapCompression::Rgb:
        return true;
    case BitmapCompression::Rle8:
        return bitCount == 8;
    case BitmapCompression::Rle4:
        return bitCount == 4;
    case BitmapCompression::BitFields:
        return bitCount == 16 || bitCount == 32;
    }
    return false;
}

BitmapFileError CheckFormat(const HeaderFields& fields, BitmapFileLayout& layout) {
    if (!KnownBitCount(fields.kind, fields.bitCount))
        return BitmapFileError::BadBitCount;
    // Compared as a number before the cast, so that the switches on BitmapCompression meet only
    // its four named values.
    if (fields.compression > static_cast<std::uint32_t>(BitmapCompression::BitFields))
        return BitmapFileError::BadCompression;
    const auto compression = static_cast<BitmapCompression>(fields.compression);
    if (!CompressionFits(compression, fields.bitCount))
        return BitmapFileError::CompressionMismatch;
    const bool rle =
        compression == BitmapCompression::Rle8 || compression == BitmapCompression::Rle4;
    // Relies on CheckGeometry having set TopDown already.
    if (rle && layout.TopDown)
        return BitmapFileError::TopDownCompressed;
    layout.BitCount = fields.bitCount;
    layout.Compression = compression;
    const auto rowBits = static_cast<std::uint64_t>(fields.width) * fields.bitCount;
    // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 units, hence 16 bytes.
    layout.RowSize = static_cast<std::size_t>((rowBits + 31) / 32 * 4);
    return BitmapFileError::None;
}

// One run of set bits, inside the pixel's own bits.
bool MaskUsable(std::uint32_t mask, std::uint16_t bitCount) {
    // A 32-bit mask has no bits outside the pixel, and shifting it by 32 would be undefined.
    if (bitCount < 32 && (mask >> bitCount) != 0)
        return false;
    // A channel without bits is accepted. It must also return here, because the loop below would
    // never end on 0.
    if (mask == 0)
        return true;
    while ((mask & 1) == 0)
        mask >>= 1;
    // With its trailing zeros gone, a single run is one less than a power of two. 0x07E0 becomes
    // 0x3F, and 0x3F & 0x40 is 0; 0x0A becomes 5, and 5 & 6 is 4, so it is refused. A full 32-bit
    // mask wraps to 0 when 1 is added and passes.
    return (mask & (mask + 1)) == 0;
}

bool MasksUsable(const std::uint32_t (&masks)[3], std::uint16_t bitCount) {
    for (std::uint32_t mask : masks) {
        if (!MaskUsable(mask, bitCount))
            return false;
    }
    // No pixel bit may belong to two channels; an empty mask overlaps nothing.
    return (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0;
}

// Finds the masks and the colour table after the header that starts at
// start; colourEnd becomes the first byte after them.
BitmapFileError LocateColours(const unsigned char* data, std::size_t size, std::uint64_t start,
                              HeaderFields& fields, BitmapFileLayout& layout,
                              std::uint64_t& colourEnd) {
    // ReadInfo has proved that the header fits, and each step below adds only bytes it has
    // checked. So colourEnd never passes size, and size - colourEnd cannot wrap.
    colourEnd = start + fields.headerSize;
    if (layout.Compression == BitmapCompression::BitFields) {
        // V4 and V5 masks lie inside the header and were read with it, so colourEnd does not move
        // for them.
        if (fields.kind == BitmapHeaderKind::Info) {
            if (size - colourEnd < kInfoMasksSize)
                return BitmapFileError::MasksTruncated;
            for (int i = 0; i < 3; ++i)
                fields.masks[i] = ReadU32(data + colourEnd + 4 * i);
            colourEnd += kInfoMasksSize;
        }
        if (!MasksUsable(fields.masks, fields.bitCount))
            return BitmapFileError::BadMasks;
        layout.RedMask = fields.masks[0];
        layout.GreenMask = fields.masks[1];
        layout.BlueMask = fields.masks[2];
    }
    if (layout.BitCount <= 8) {
        // A colorsUsed of 0 means a full table. At 8 bits, 0 and 300 both give 256 entries, while
        // 10 gives 10 entries, or 40 bytes behind a 40-byte header.
        const std::uint64_t fullCount = std::uint64_t(1) << layout.BitCount;
        // A longer table than the depth can index gives nothing more.
        const std::uint64_t count =
            fields.colorsUsed == 0 || fields.colorsUsed > fullCount ? fullCount : fields.colorsUsed;
        const std::uint64_t entrySize = fields.kind == BitmapHeaderKind::Core ? 3 : 4;
        if (size - colourEnd < count * entrySize)
            return BitmapFileError::PaletteTruncated;
        layout.PaletteOffset = static_cast<std::size_t>(colourEnd);
        layout.PaletteCount = static_cast<std::size_t>(count);
        layout.PaletteEntrySize = static_cast<std::size_t>(entrySize);
        colourEnd += count * entrySize;
    }
    return BitmapFileError::None;
}

// What a header and its colours say, wherever they lie: data + start.
BitmapFileError CheckDescription(const unsigned char* data, std::size_t size, std::uint64_t start,
                                 HeaderFields& fields, BitmapFileLayout& layout,
                                 std::uint64_t& colourEnd) {
    layout.HeaderKind = fields.kind;
    layout.HeaderSize = static_cast<std::size_t>(fields.headerSize);
    // The order is fixed: CheckFormat reads the TopDown that CheckGeometry stores, and
    // LocateColours reads the depth and compression that CheckFormat stores.
    BitmapFileError error = CheckGeometry(fields, layout);
    if (error == BitmapFileError::None)
        error = CheckFormat(fields, layout);
    if (error == BitmapFileError::None)
        error = LocateColours(data, size, start, fields, layout, colourEnd);
    return error;
}

// The pixel bytes the picture needs out of those available.
BitmapFileError MeasurePixels(const HeaderFields& fields, std::uint64_t available,
                              BitmapFileLayout& layout) {
    std::uint64_t needed = 0;
    switch (layout.Compression) {
    case BitmapCompression::Rle8:
    case BitmapCompression::Rle4:
        // The header gives the compressed size; without it the data runs to the end.
        needed = fields.imageSize != 0 ? fields.imageSize : available;
        break;
    case BitmapCompression::Rgb:
    case BitmapCompression::BitFields:
        // The size stated in the header is ignored for uncompressed rows. Three rows of 16 bytes
        // need 48, and surplus bytes behind them are allowed but not counted.
        needed = static_cast<std::uint64_t>(layout.RowSize) * layout.Height;
        break;
    }
    // An empty block holds no picture, even where no size is given.
    if (needed == 0 || needed > available)
        return BitmapFileError::PixelDataTruncated;
    layout.PixelSize = static_cast<std::size_t>(needed);
    return BitmapFileError::None;
}

BitmapFileError LocatePixels(const HeaderFields& fields, std::size_t size, std::uint64_t colourEnd,
                             BitmapFileLayout& layout) {
    // Pixels may start right at colourEnd or after a gap, but not inside the header, masks or
    // counted colours.
    if (fields.pixelOffset < colourEnd)
        return BitmapFileError::PixelOffsetInHeader;
    // Also keeps the subtraction below from wrapping and leaves at least one byte available.
    if (fields.pixelOffset >= size)
        return BitmapFileError::PixelOffsetOutside;
    layout.PixelOffset = static_cast<std::size_t>(fields.pixelOffset);
    return MeasurePixels(fields, size - fields.pixelOffset, layout);
}

} // namespace

BitmapFileError CheckBitmapFile(const unsigned char* data, std::size_t size,
                                BitmapFileLayout& layout) {
    HeaderFields fields;
    BitmapFileLayout result;
    std::uint64_t colourEnd = 0;
    BitmapFileError error = ReadFileHeader(data, size, fields);
    if (error == BitmapFileError::None)
        error = CheckDescription(data, size, kFileHeaderSize, fields, result, colourEnd);
    if (error == BitmapFileError::None)
        error = LocatePixels(fields, size, colourEnd, result);
    if (error == BitmapFileError::None)
        layout = result;
    return error;
}

// The header starts at 0 in its own block, and pixelSize alone bounds the rows, so PixelOffset
// stays 0. A null info is reported as TooShort.
BitmapFileError CheckBitmapInfo(const unsigned char* info, std::size_t infoSize,
                                std::size_t pixelSize, BitmapFileLayout& layout) {
    HeaderFields fields;
    BitmapFileLayout result;
    std::uint64_t colourEnd = 0;
    BitmapFileError error = info ? ReadInfo(info, infoSize, 0, fields) : BitmapFileError::TooShort;
    if (error == BitmapFileError::None)
        error = CheckDescription(info, infoSize, 0, fields, result, colourEnd);
    if (error == BitmapFileError::None)
        error = MeasurePixels(fields, pixelSize, result);
    if (error == BitmapFileError::None)
        layout = result;
    return error;
}

// None, like a value without a case, leaves the switch and gives an empty string; a new error
// therefore needs its text added here.
std::string BitmapFileErrorText(BitmapFileError error) {
    switch (error) {
    case BitmapFileError::None:
        break;
    case BitmapFileError::TooShort:
        return "ファイルが短すぎます";
    case BitmapFileError::NoSignature:
        return "先頭に \"BM\" がありません";
    case BitmapFileError::UnknownHeader:
        return "未対応の情報ヘッダーです";
    case BitmapFileError::HeaderTruncated:
        return "情報ヘッダーが途中で切れています";
    case BitmapFileError::BadWidth:
        return "幅が 1 未満です";
    case BitmapFileError::BadHeight:
        return "高さが 0 です";
    case BitmapFileError::TooLarge:
        return "画像が大きすぎます";
    case BitmapFileError::BadPlanes:
        return "プレーン数が 1 ではありません";
    case BitmapFileError::BadBitCount:
        return "未対応のビット数です";
    case BitmapFileError::BadCompression:
        return "未対応の圧縮形式です";
    case BitmapFileError::CompressionMismatch:
        return "圧縮形式とビット数が合いません";
    case BitmapFileError::TopDownCompressed:
        return "上から下へ並んだ画像は圧縮できません";
    case BitmapFileError::MasksTruncated:
        return "ビットフィールドのマスクが途中で切れています";
    case BitmapFileError::BadMasks:
        return "ビットフィールドのマスクが不正です";
    case BitmapFileError::PaletteTruncated:
        return "カラーテーブルが途中で切れています";
    case BitmapFileError::PixelOffsetInHeader:
        return "画素データの位置がヘッダーと重なっています";
    case BitmapFileError::PixelOffsetOutside:
        return "画素データの位置がファイルの外です";
    case BitmapFileError::PixelDataTruncated:
        return "画素データが足りません";
    }
    return std::string();
}
