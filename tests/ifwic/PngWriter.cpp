/*
 * Builds a PNG file byte by byte, without a PNG or zlib library. writePng collects the palette if
 * the format needs one, then appends the chunks through putChunk, which adds length and checksum.
 * The image data runs from samplesOf, which turns a pixel into numbers, through SampleRow, which
 * packs them into bytes, to storedZlib, which wraps the rows uncompressed. The palette is made
 * from the same picture that is then written, so looking up a pixel's index relies on its being
 * there.
 */
#include "PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using Bytes = std::vector<BYTE>;

void putBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<BYTE>(value >> shift));
    }
}

void putLittle16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

std::uint32_t crc32(const BYTE* data, std::size_t size) {
    // Built once, on the first call: each entry is the effect of one byte's eight shifts, so the
    // loop below needs one lookup per byte.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    // The register starts with all bits set and is inverted at the end, as PNG's checksum
    // requires.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// a is one plus the sum of the bytes, b the sum of the successive values of a. The bytes 1, 2 give
// a = 4 and b = 2 + 4 = 6, so 0x00060004. Reducing at each step keeps both within 16 bits.
std::uint32_t adler32(const Bytes& data) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const BYTE byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// The length counts the data alone, while the checksum covers type and data. The start is kept as
// an index because the inserts may move the buffer. The type's fifth character is the string's
// terminator and is not written.
void putChunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks.
Bytes storedZlib(const Bytes& raw) {
    constexpr std::size_t kLargestStoredBlock = 0xFFFF;
    Bytes out{0x78, 0x01};
    std::size_t done = 0;
    // Runs at least once, so empty input still gets a final block. 70000 bytes become a block of
    // 65535 and a last one of 4465.
    do {
        const std::size_t size = std::min(kLargestStoredBlock, raw.size() - done);
        const bool last = done + size == raw.size();
        // The lowest bit marks the last block; the two type bits above it are 0 for stored data,
        // and the rest pads the byte.
        out.push_back(last ? 1 : 0);
        putLittle16(out, static_cast<std::uint16_t>(size));
        putLittle16(out, static_cast<std::uint16_t>(~size));
        out.insert(out.end(), raw.begin() + done, raw.begin() + done + size);
        done += size;
    } while (done < raw.size());
    // Taken over the raw bytes without the block headers, and big-endian, unlike the block
    // lengths.
    putBig32(out, adler32(raw));
    return out;
}

int channelsOf(PngColour colour) {
    switch (colour) {
    case PngColour::Rgb:
        return 3;
    case PngColour::GreyAlpha:
        return 2;
    case PngColour::Rgba:
        return 4;
    default:
        return 1;
    }
}

bool sameColour(const Rgba& a, const Rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Entries stand in the order of first appearance. Alpha is part of the comparison, so one colour
// with two alphas takes two entries.
std::vector<Rgba> paletteOf(const TestPicture& picture, int depth) {
    std::vector<Rgba> palette;
    for (const Rgba& pixel : picture.pixels) {
        if (std::none_of(palette.begin(), palette.end(),
                         [&](const Rgba& entry) { return sameColour(entry, pixel); })) {
            palette.push_back(pixel);
        }
    }
    if (palette.size() > (1u << depth)) {
        throw std::invalid_argument("too many colours for the palette depth");
    }
    return palette;
}

std::uint16_t paletteIndex(const std::vector<Rgba>& palette, const Rgba& pixel) {
    const auto entry = std::find_if(palette.begin(), palette.end(), [&](const Rgba& candidate) {
        return sameColour(candidate, pixel);
    });
    return static_cast<std::uint16_t>(entry - palette.begin());
}

// An 8-bit channel value at the given depth.
std::uint16_t scaled(BYTE value, int depth) {
    const unsigned int largest = (1u << depth) - 1;
    // The division truncates, so a value the depth cannot hold exactly is lowered: at depth 4, 119
    // gives 7 and so does 120. At depth 16 the factor is 257, and 0x80 becomes 0x8080.
    return static_cast<std::uint16_t>(value * largest / 255);
}

// Places beyond the format's channels stay 0; imageData passes on only the first channelsOf
// values.
std::array<std::uint16_t, 4> samplesOf(const Rgba& pixel, PngFormat format,
                                       const std::vector<Rgba>& palette) {
    const auto at = [&](BYTE value) { return scaled(value, format.depth); };
    switch (format.colour) {
    case PngColour::Grey:
        return {at(pixel.r)};
    case PngColour::Rgb:
        return {at(pixel.r), at(pixel.g), at(pixel.b)};
    case PngColour::Palette:
        return {paletteIndex(palette, pixel)};
    case PngColour::GreyAlpha:
        return {at(pixel.r), at(pixel.a)};
    case PngColour::Rgba:
        return {at(pixel.r), at(pixel.g), at(pixel.b), at(pixel.a)};
    }
    return {};
}

// Packs samples most significant bit first; 16-bit samples big-endian.
class SampleRow {
public:
    explicit SampleRow(int depth) : depth_(depth) {}

    void put(std::uint16_t sample) {
        if (depth_ == 16) {
            bytes_.push_back(static_cast<BYTE>(sample >> 8));
            bytes_.push_back(static_cast<BYTE>(sample));
            return;
        }
        // used_ counts the bits taken in the last byte, and 0 means a new byte is due. At depth 2,
        // the samples 3 and 1 are shifted by 6 and 4 and give 0xC0, then 0xD0. This works because
        // depths below 16 divide 8, so no sample straddles two bytes.
        if (used_ == 0) {
            bytes_.push_back(0);
        }
        used_ += depth_;
        bytes_.back() |= static_cast<BYTE>(sample << (8 - used_));
        used_ %= 8;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    int depth_;
    int used_ = 0;
    Bytes bytes_{0}; // filter type None
};

Bytes imageData(const TestPicture& picture, PngFormat format, const std::vector<Rgba>& palette) {
    Bytes raw;
    const int channels = channelsOf(format.colour);
    for (UINT y = 0; y < picture.height; ++y) {
        // A fresh row object gives each row its own filter byte and starts it on a byte boundary:
        // seven 4-bit samples take 1 + 4 bytes, the last four bits being 0.
        SampleRow row(format.depth);
        for (UINT x = 0; x < picture.width; ++x) {
            const auto samples = samplesOf(picture.at(x, y), format, palette);
            std::for_each(samples.begin(), samples.begin() + channels,
                          [&](std::uint16_t sample) { row.put(sample); });
        }
        raw.insert(raw.end(), row.bytes().begin(), row.bytes().end());
    }
    return raw;
}

Bytes header(const TestPicture& picture, PngFormat format) {
    Bytes data;
    putBig32(data, picture.width);
    putBig32(data, picture.height);
    data.push_back(static_cast<BYTE>(format.depth));
    // The enumerators have the values of PNG's colour types, so they are written as they are.
    data.push_back(static_cast<BYTE>(format.colour));
    data.insert(data.end(), {0, 0, 0}); // deflate, adaptive filters, not interlaced
    return data;
}

void putPalette(Bytes& out, const std::vector<Rgba>& palette) {
    Bytes colours;
    Bytes alphas;
    for (const Rgba& entry : palette) {
        colours.insert(colours.end(), {entry.r, entry.g, entry.b});
        alphas.push_back(entry.a);
    }
    putChunk(out, "PLTE", colours);
    // The alphas follow the palette's order, one byte per entry, and tRNS has to come after PLTE.
    // A fully opaque palette needs none.
    if (std::any_of(alphas.begin(), alphas.end(), [](BYTE alpha) { return alpha != 255; })) {
        putChunk(out, "tRNS", alphas);
    }
}

void putDensity(Bytes& out, UINT pixelsPerMetre) {
    Bytes data;
    putBig32(data, pixelsPerMetre);
    putBig32(data, pixelsPerMetre);
    data.push_back(1); // the unit is the metre
    putChunk(out, "pHYs", data);
}

} // namespace

std::vector<BYTE> writePng(const TestPicture& picture, PngFormat format, UINT pixelsPerMetre) {
    const std::vector<Rgba> palette = format.colour == PngColour::Palette
                                          ? paletteOf(picture, format.depth)
                                          : std::vector<Rgba>{};
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR must come first and IEND last, with palette and density ahead of the image data.
    putChunk(out, "IHDR", header(picture, format));
    if (!palette.empty()) {
        putPalette(out, palette);
    }
    if (pixelsPerMetre != 0) {
        putDensity(out, pixelsPerMetre);
    }
    putChunk(out, "IDAT", storedZlib(imageData(picture, format, palette)));
    putChunk(out, "IEND", {});
    return out;
}
