/*
 * Tests the checking of bitmap headers on sample files built in memory. The tables name a sample
 * kind and a change to it: KindFile builds the file anew, the change edits its bytes, and Check
 * hands the result to CheckBitmapFile. Good files must give the expected layout, broken ones the
 * exact error. The last test takes the same samples apart into a header block and a size of rows,
 * and gives these to CheckBitmapInfo.
 */
#include "BitmapSamples.h"
#include "graphics/BitmapFileFormat.h"
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Bytes = std::vector<unsigned char>;
namespace O = BitmapOffsets;

Bytes KindFile(const std::string& name) {
    for (const BitmapSample& sample : BitmapSampleKinds()) {
        if (sample.Name == name)
            return MakeBitmapFile(sample);
    }
    // A misspelt kind must stop the test: an empty file in its place would satisfy a case that
    // expects TooShort.
    throw std::invalid_argument("no sample kind " + name);
}

BitmapFileError Check(const Bytes& file, BitmapFileLayout& layout) {
    return CheckBitmapFile(file.data(), file.size(), layout);
}

// GoogleTest takes letters, digits and underscores in the names of parameterised tests, so
// "info-24" becomes "info_24".
std::string TestName(std::string name) {
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name;
}

class EveryBitmapFileKind : public testing::TestWithParam<BitmapSample> {};

// What the checker should find in an unchanged sample. Offsets count from the start of the file,
// the palette fields are 0 where there is no colour table, and the masks stand in the order red,
// green, blue.
struct LayoutCase {
    const char* kind;
    std::size_t paletteOffset;
    std::size_t paletteCount;
    std::size_t paletteEntrySize;
    std::size_t pixelOffset;
    std::size_t rowSize;
    std::uint32_t masks[3];
};

using Mutation = std::function<void(Bytes&)>;

// The change is applied long after this function has returned, so the lambda keeps its own copy of
// the size. A size above the file's would lengthen it with zeros instead of cutting.
Mutation Cut(std::size_t size) {
    return [size](Bytes& file) { file.resize(size); };
}

// The file's size is known only when the change runs, so the subtraction waits until then. The
// count must not exceed that size, or the unsigned result wraps.
Mutation CutBy(std::size_t bytes) {
    return [bytes](Bytes& file) { file.resize(file.size() - bytes); };
}

Mutation Put16(std::size_t offset, std::uint16_t value) {
    return [=](Bytes& file) { PutU16(file, offset, value); };
}

Mutation Put32(std::size_t offset, std::uint32_t value) {
    return [=](Bytes& file) { PutU32(file, offset, value); };
}

struct BrokenCase {
    const char* name;
    const char* kind;
    Mutation breakIt;
    BitmapFileError error;
};

// Core header fields.
constexpr std::size_t kCoreHeight = 20;
// Offsets from the start of the file: 14 bytes of file header, 4 of header size and 2 of width put
// the height at 20, and the planes and the bit count follow at steps of two bytes.
constexpr std::size_t kCorePlanes = 22;
constexpr std::size_t kCoreBitCount = 24;

// A file that is unusual but must be accepted. The expectation gets the file as changed, so it can
// compare the layout with the new size.
struct OddCase {
    const char* name;
    const char* kind;
    Mutation change;
    std::function<void(const Bytes&, const BitmapFileLayout&)> expect;
};

} // namespace

TEST_P(EveryBitmapFileKind, IsAcceptedWithItsLayout) {
    const BitmapSample& sample = GetParam();
    const Bytes file = MakeBitmapFile(sample);
    BitmapFileLayout layout;
    // The layout means nothing after a rejection, so the test ends here if the sample is refused.
    ASSERT_EQ(Check(file, layout), BitmapFileError::None);
    EXPECT_EQ(static_cast<int>(layout.HeaderKind), static_cast<int>(sample.Header));
    EXPECT_EQ(layout.Width, sample.Width);
    EXPECT_EQ(layout.Height, sample.Height);
    EXPECT_EQ(layout.TopDown, sample.TopDown);
    EXPECT_EQ(layout.BitCount, sample.BitCount);
    EXPECT_EQ(static_cast<int>(layout.Compression), static_cast<int>(sample.Compression));
    EXPECT_EQ(layout.PixelOffset + layout.PixelSize, file.size());
    // Compressed rows differ in length, so the product of row size and height holds for the other
    // kinds alone.
    const bool rle = sample.Compression == SampleCompression::Rle8 ||
                     sample.Compression == SampleCompression::Rle4;
    if (!rle) {
        EXPECT_EQ(layout.PixelSize, layout.RowSize * layout.Height);
    }
    const bool bitFields = sample.Compression == SampleCompression::BitFields;
    // Works both ways: with bit fields all three masks must be set, and without them at least one
    // must be 0.
    EXPECT_EQ(layout.RedMask != 0 && layout.GreenMask != 0 && layout.BlueMask != 0, bitFields);
}

INSTANTIATE_TEST_SUITE_P(BitmapFileFormat, EveryBitmapFileKind,
                         testing::ValuesIn(BitmapSampleKinds()),
                         [](const auto& info) { return TestName(info.param.Name); });

TEST(BitmapFileFormat, FindsTablesMasksAndRows) {
    // The pixel offsets add up from the parts before them: 14 bytes of file header and 12 of core
    // header make 26, and with a 40-byte header 54. A core colour takes 3 bytes, the others 4.
    // After the 40-byte header the three masks take 12 bytes more, so the 565 pixels start at 66;
    // the V4 and V5 headers, of 108 and 124 bytes, hold the masks inside themselves.
    const LayoutCase cases[] = {
        {"core-8", 26, 256, 3, 26 + 256 * 3, 8, {}},
        {"info-1", 54, 2, 4, 54 + 2 * 4, 4, {}}, // 11 pixels, padded to 4 bytes
        {"info-8-short-table", 54, 20, 4, 54 + 20 * 4, 12, {}},
        {"info-24", 0, 0, 0, 54, 16, {}},
        {"info-16-bitfields-565", 0, 0, 0, 54 + 12, 12, {0xF800, 0x07E0, 0x001F}},
        {"v4-16-bitfields-555", 0, 0, 0, 14 + 108, 12, {0x7C00, 0x03E0, 0x001F}},
        {"v5-32-bitfields-rgbx", 0, 0, 0, 14 + 124, 20, {0xFF, 0xFF00, 0xFF0000}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.kind);
        BitmapFileLayout layout;
        ASSERT_EQ(Check(KindFile(c.kind), layout), BitmapFileError::None);
        EXPECT_EQ(layout.PaletteOffset, c.paletteOffset);
        EXPECT_EQ(layout.PaletteCount, c.paletteCount);
        EXPECT_EQ(layout.PaletteEntrySize, c.paletteEntrySize);
        EXPECT_EQ(layout.PixelOffset, c.pixelOffset);
        EXPECT_EQ(layout.RowSize, c.rowSize);
        EXPECT_EQ(layout.RedMask, c.masks[0]);
        EXPECT_EQ(layout.GreenMask, c.masks[1]);
        EXPECT_EQ(layout.BlueMask, c.masks[2]);
    }
}

// The exact error is compared, so the order of the checks is tested too. Cutting the 565 file to
// 60 bytes cuts its masks, which end at 66, and also leaves the pixel offset past the end;
// MasksTruncated must win. In the same way a cut colour table is reported before the pixels that
// are gone with it.
TEST(BitmapFileFormat, RejectsBrokenFilesWithAReason) {
    using E = BitmapFileError;
    // Many values sit just past an edge. The header size fills bytes 14 to 17, so 17 bytes lack
    // its last one. Height 0x80000000 has no positive counterpart in 32 bits, so it cannot simply
    // be negated. Of the masks, 0xFFE0 as green shares bits with red 0xF800, 0xB800 has bit 14
    // clear between set bits, and 0x1F0000 lies wholly above bit 15. Pixel offset 58 falls inside
    // the masks at 54 to 65.
    const BrokenCase cases[] = {
        {"empty", "info-24", Cut(0), E::TooShort},
        {"no room for the header size", "info-24", Cut(17), E::TooShort},
        {"no signature", "info-24", [](Bytes& f) { f[1] = 'A'; }, E::NoSignature},
        {"OS/2 2.x header", "info-24", Put32(O::HeaderSize, 64), E::UnknownHeader},
        {"header size 0", "info-24", Put32(O::HeaderSize, 0), E::UnknownHeader},
        {"cut in the header", "info-24", Cut(40), E::HeaderTruncated},
        {"cut in a V5 header", "v5-8", Cut(100), E::HeaderTruncated},
        {"width 0", "info-24", Put32(O::Width, 0), E::BadWidth},
        {"negative width", "info-24", Put32(O::Width, static_cast<std::uint32_t>(-5)), E::BadWidth},
        {"height 0", "info-24", Put32(O::Height, 0), E::BadHeight},
        {"OS/2 height 0", "core-8", Put16(kCoreHeight, 0), E::BadHeight},
        {"too wide", "info-24", Put32(O::Width, 32769), E::TooLarge},
        {"too tall top-down", "info-24", Put32(O::Height, static_cast<std::uint32_t>(-32769)),
         E::TooLarge},
        {"most negative height", "info-24", Put32(O::Height, 0x80000000), E::TooLarge},
        {"too many pixels", "info-8",
         [](Bytes& f) {
             // Each side is far below the 32769 refused above; it is the product, 67,125,249
             // pixels, that is too large, a little more than 8192 times 8192.
             PutU32(f, O::Width, 8193);
             PutU32(f, O::Height, 8193);
         },
         E::TooLarge},
        {"two planes", "info-24", Put16(O::Planes, 2), E::BadPlanes},
        {"OS/2 two planes", "core-24", Put16(kCorePlanes, 2), E::BadPlanes},
        {"2 bits", "info-24", Put16(O::BitCount, 2), E::BadBitCount},
        {"0 bits (JPEG inside)", "info-24", Put16(O::BitCount, 0), E::BadBitCount},
        {"OS/2 16 bits", "core-24", Put16(kCoreBitCount, 16), E::BadBitCount},
        {"JPEG compression", "info-24", Put32(O::Compression, 4), E::BadCompression},
        {"alpha bit fields", "info-32", Put32(O::Compression, 6), E::BadCompression},
        {"RLE8 of 4 bits", "info-rle4", Put32(O::Compression, 1), E::CompressionMismatch},
        {"RLE4 of 8 bits", "info-rle8", Put32(O::Compression, 2), E::CompressionMismatch},
        {"bit fields of 24 bits", "info-24", Put32(O::Compression, 3), E::CompressionMismatch},
        {"bit fields of 8 bits", "info-8", Put32(O::Compression, 3), E::CompressionMismatch},
        {"top-down RLE", "info-rle8", Put32(O::Height, static_cast<std::uint32_t>(-7)),
         E::TopDownCompressed},
        {"cut in the masks", "info-16-bitfields-565", Cut(60), E::MasksTruncated},
        {"overlapping masks", "info-16-bitfields-565", Put32(O::Masks + 4, 0xFFE0), E::BadMasks},
        {"mask with a gap", "info-16-bitfields-565", Put32(O::Masks, 0xB800), E::BadMasks},
        {"mask past 16 bits", "info-16-bitfields-565", Put32(O::Masks, 0x1F0000), E::BadMasks},
        // A V4 or V5 header holds its masks at the same offsets.
        {"V5 overlapping masks", "v5-32-bitfields-rgbx", Put32(O::Masks, 0xFFFF), E::BadMasks},
        {"cut in the colour table", "info-8", Cut(54 + 100), E::PaletteTruncated},
        {"cut in an OS/2 colour table", "core-8", Cut(26 + 300), E::PaletteTruncated},
        {"pixel offset 0", "info-24", Put32(O::PixelOffset, 0), E::PixelOffsetInHeader},
        {"pixels in the colour table", "info-8", Put32(O::PixelOffset, 54 + 40),
         E::PixelOffsetInHeader},
        {"pixels in the masks", "info-16-bitfields-565", Put32(O::PixelOffset, 58),
         E::PixelOffsetInHeader},
        {"pixels at the end", "info-24", [](Bytes& f) { PutU32(f, O::PixelOffset, f.size()); },
         E::PixelOffsetOutside},
        {"pixels far out", "info-24", Put32(O::PixelOffset, 0xFFFFFFFF), E::PixelOffsetOutside},
        {"one byte short", "info-24", CutBy(1), E::PixelDataTruncated},
        {"top-down one byte short", "top-down-info-24", CutBy(1), E::PixelDataTruncated},
        {"a tall picture with few rows", "info-24", Put32(O::Height, 30000), E::PixelDataTruncated},
        {"RLE longer than the file", "info-rle8", CutBy(1), E::PixelDataTruncated},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = KindFile(c.kind);
        c.breakIt(file);
        BitmapFileLayout layout;
        // A marker that shows whether the checker wrote to the layout before it refused the file.
        layout.Width = 12345;
        EXPECT_EQ(Check(file, layout), c.error);
        EXPECT_EQ(layout.Width, 12345) << "a rejected file leaves the layout alone";
        EXPECT_FALSE(BitmapFileErrorText(c.error).empty());
    }
}

TEST(BitmapFileFormat, AcceptsWhatReadersTolerate) {
    const OddCase cases[] = {
        {"more colours used than 4 bits index", "info-4", Put32(O::ColorsUsed, 300),
         [](const Bytes&, const BitmapFileLayout& layout) { EXPECT_EQ(layout.PaletteCount, 16u); }},
        {"RLE without its size", "info-rle8", Put32(O::ImageSize, 0),
         [](const Bytes& file, const BitmapFileLayout& layout) {
             // With no size in the header, the compressed data is taken to run to the end of the
             // file.
             EXPECT_EQ(layout.PixelSize, file.size() - layout.PixelOffset);
         }},
        {"bytes after the pixels", "info-24", [](Bytes& f) { f.insert(f.end(), 100, 0xEE); },
         [](const Bytes& file, const BitmapFileLayout& layout) {
             // The 100 added bytes must not count as pixels: the size still comes from the rows.
             EXPECT_EQ(layout.PixelSize, layout.RowSize * layout.Height);
             EXPECT_LT(layout.PixelOffset + layout.PixelSize, file.size());
         }},
        {"a gap before the pixels", "info-8",
         [](Bytes& f) {
             // The low two bytes are enough for this sample: its offset is 54 + 1024 = 1078,
             // stored as 0x36 and 0x04.
             const std::uint32_t offset = f[O::PixelOffset] | f[O::PixelOffset + 1] << 8;
             f.insert(f.begin() + offset, 16, 0xEE);
             // The stored offset moves with the pixels, from 1078 to 1094; left as it was, it
             // would point at the filler. The field lies before the inserted bytes, so its own
             // place has not changed.
             PutU32(f, O::PixelOffset, offset + 16);
         },
         [](const Bytes&, const BitmapFileLayout& layout) {
             EXPECT_EQ(layout.PixelOffset, 54u + 256 * 4 + 16);
         }},
    };
    for (const OddCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = KindFile(c.kind);
        c.change(file);
        BitmapFileLayout layout;
        // A refusal ends the whole test, with the cases after it, because the expectation would
        // read an unfilled layout.
        ASSERT_EQ(Check(file, layout), BitmapFileError::None);
        c.expect(file, layout);
    }
}

// The smallest file has 30 bytes: 14 of file header, 12 of core header and one row, whose 3 bytes
// of colour are padded to 4.
TEST(BitmapFileFormat, TakesTheSmallestFileAndNotAByteLess) {
    // An OS/2 file of one 24-bit pixel.
    const Bytes smallest = {
        'B', 'M', 30,  0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, // file header
        12,  0,   0,   0, 1, 0, 1, 0, 1, 0, 24, 0,       // core header
        0,   0,   255, 0,                                // a red pixel, padded
    };
    BitmapFileLayout layout;
    ASSERT_EQ(Check(smallest, layout), BitmapFileError::None);
    EXPECT_EQ(layout.PixelOffset, 26u);
    EXPECT_EQ(layout.PixelSize, 4u);
    // Tries each length from 0 to 29. The bytes stay as they are, so the file header still claims
    // 30 and the checker has to go by the size it is given.
    for (std::size_t size = 0; size < smallest.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_NE(CheckBitmapFile(smallest.data(), size, layout), BitmapFileError::None);
    }
}

namespace {

// A sample file as a decoder hands it over: the header and colours, the rows apart.
struct DecodedBlocks {
    Bytes info;
    // The size of the rows is enough, since CheckBitmapInfo is not given the rows themselves.
    std::size_t pixelSize;
};

// Drops the 14-byte file header and splits the rest at the pixel offset: for "info-24", with its
// pixels at 54, the block is the 40 bytes of the header. As above, two bytes of the offset are
// read, so it must stay below 65536.
DecodedBlocks AsBlocks(const Bytes& file) {
    const std::size_t pixelOffset = file[O::PixelOffset] | file[O::PixelOffset + 1] << 8;
    return {Bytes(file.begin() + 14, file.begin() + pixelOffset), file.size() - pixelOffset};
}

struct BlockCase {
    const char* name;
    const char* kind;
    std::function<void(DecodedBlocks&)> change;
    BitmapFileError error;
};

// The block starts after the file header, so offsets within the file are 14 too large for it.
constexpr std::size_t kInfoImageSize = O::ImageSize - 14;

void NoImageSize(DecodedBlocks& blocks) {
    PutU32(blocks.info, kInfoImageSize, 0);
}

} // namespace

// There is no file header here and so no stored pixel offset; the size of the rows comes as an
// argument, and the cases shorten it by a byte or set it to 0.
TEST(BitmapFileFormat, ChecksADecodersBlocks) {
    using E = BitmapFileError;
    const BlockCase cases[] = {
        {"true colour", "info-24", [](DecodedBlocks&) {}, E::None},
        {"RLE8 without its size", "info-rle8", NoImageSize, E::None},
        {"rows one byte short", "info-24", [](DecodedBlocks& b) { --b.pixelSize; },
         E::PixelDataTruncated},
        {"RLE longer than its block", "info-rle8", [](DecodedBlocks& b) { --b.pixelSize; },
         E::PixelDataTruncated},
        // Found by the fuzzer: no size and no rows gave a picture of no bytes.
        {"RLE8 without its size or rows", "info-rle8",
         [](DecodedBlocks& b) {
             // With no size stored, the size of the rows stands in for it, so both must be 0 to
             // reach this case.
             NoImageSize(b);
             b.pixelSize = 0;
         },
         E::PixelDataTruncated},
        {"RLE4 without its size or rows", "info-rle4",
         [](DecodedBlocks& b) {
             NoImageSize(b);
             b.pixelSize = 0;
         },
         E::PixelDataTruncated},
        {"no information", "info-24", [](DecodedBlocks& b) { b.info.clear(); }, E::TooShort},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedBlocks blocks = AsBlocks(KindFile(c.kind));
        c.change(blocks);
        BitmapFileLayout layout;
        ASSERT_EQ(CheckBitmapInfo(blocks.info.data(), blocks.info.size(), blocks.pixelSize, layout),
                  c.error);
        // Offset 0 is the start of the separate rows. The size must be above 0 and within the
        // block, whether it was stored, worked out from the rows or taken from the block.
        if (c.error == E::None) {
            EXPECT_EQ(layout.PixelOffset, 0u);
            EXPECT_GT(layout.PixelSize, 0u);
            EXPECT_LE(layout.PixelSize, blocks.pixelSize);
        }
    }
}
