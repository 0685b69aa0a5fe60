#pragma once

// Windows bitmap files of every kind, made in memory with pixels known in
// advance. Plain C++, so that the fuzzing script builds it on the host too.
// Colours are 0x00BBGGRR, the layout of a Windows COLORREF.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

enum class SampleHeader { Core, Info, V4, V5 };

enum class SampleCompression { Rgb, Rle8, Rle4, BitFields };

// What the picture shows at (x, y), y counting from the top: a palette index
// for 1, 4 and 8 bits, a colour for deeper pictures.
using SamplePattern = std::function<std::uint32_t(int x, int y)>;

struct BitmapSample {
    std::string Name;
    SampleHeader Header = SampleHeader::Info;
    int BitCount = 24;
    SampleCompression Compression = SampleCompression::Rgb;
    bool TopDown = false;
    int Width = 5;
    int Height = 3;
    // Bit-field masks; for 16 bits 5-6-5 and for 32 bits 8-8-8 when all are 0.
    std::uint32_t RedMask = 0;
    std::uint32_t GreenMask = 0;
    std::uint32_t BlueMask = 0;
    // Colour table entries written (the header's colours-used field); 0: all.
    int ColorsUsed = 0;
    // Empty: a pattern that differs from pixel to pixel.
    SamplePattern Pattern;
    // The depth a bitmap keeps when it loads the file: 1, 4, 8, 15 (16 bits
    // of 5-5-5), 24 or 32.
    int LoadedDepth = 24;
};

// How GoogleTest names a sample in its messages.
inline void PrintTo(const BitmapSample& sample, std::ostream* out) {
    *out << sample.Name;
}

// RLE data skips the pixels of index 0 (with deltas, end-of-line and an early
// end-of-bitmap), so a decoder must leave them as index 0.
std::vector<unsigned char> MakeBitmapFile(const BitmapSample& sample);

// Entry `index` of the colour table the samples write.
std::uint32_t SamplePaletteColor(int bitCount, int index);

// The colour that a reader of the file must find at (x, y): black for an index
// the table leaves out; 16-bit channels widened again by repeating their bits.
std::uint32_t SampleColor(const BitmapSample& sample, int x, int y);

// One sample of each kind Windows reads: headers, depths, compressions, row orders.
std::vector<BitmapSample> BitmapSampleKinds();

// Offsets of header fields in a file with a 40-byte (or larger) header, for breaking them.
namespace BitmapOffsets {
constexpr std::size_t PixelOffset = 10;
constexpr std::size_t HeaderSize = 14;
constexpr std::size_t Width = 18;
constexpr std::size_t Height = 22;
constexpr std::size_t Planes = 26;
constexpr std::size_t BitCount = 28;
constexpr std::size_t Compression = 30;
constexpr std::size_t ImageSize = 34;
constexpr std::size_t ColorsUsed = 46;
constexpr std::size_t Masks = 54;
} // namespace BitmapOffsets

void PutU16(std::vector<unsigned char>& bytes, std::size_t offset, std::uint16_t value);
void PutU32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value);
