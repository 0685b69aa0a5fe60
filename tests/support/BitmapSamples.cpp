/*
 * Builds Windows bitmap files byte by byte from a BitmapSample and works out, from the same
 * sample, the colours a reader must find in them. A pattern gives a palette index or a colour for
 * each point; MakeBitmapFile encodes the pixels first, because their size goes into the headers,
 * then writes headers, masks and colour table in front of them. SampleColor asks the same pattern
 * and narrows colours with the same masks as the encoder, so a change to PatternAt, MasksOf or
 * Narrow moves the file and the expectation together.
 */
#include "BitmapSamples.h"
#include <string>
#include <utility>

namespace {

// The order matches the bytes of a 0x00BBGGRR colour, so one index serves for both the mask and
// the colour's byte.
struct Masks {
    std::uint32_t channel[3]; // red, green, blue
};

// Low byte first, as bitmap files store numbers. The casts drop higher bits, which lets Append32
// pass its whole value for the lower half.
void Append16(std::vector<unsigned char>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<unsigned char>(value));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void Append32(std::vector<unsigned char>& bytes, std::uint32_t value) {
    Append16(bytes, value);
    Append16(bytes, value >> 16);
}

bool Indexed(const BitmapSample& sample) {
    return sample.BitCount <= 8;
}

bool RunLength(const BitmapSample& sample) {
    return sample.Compression == SampleCompression::Rle8 ||
           sample.Compression == SampleCompression::Rle4;
}

// Counts entries, not bytes. The pixel offset and the loop that writes the table both use it, so
// they cannot disagree.
int TableSize(const BitmapSample& sample) {
    if (!Indexed(sample))
        return 0;
    return sample.ColorsUsed != 0 ? sample.ColorsUsed : 1 << sample.BitCount;
}

Masks MasksOf(const BitmapSample& sample) {
    const bool bitFields = sample.Compression == SampleCompression::BitFields;
    // One nonzero mask is enough for the sample's three to be taken as they stand; a channel whose
    // mask is 0 then gets no bits.
    if (bitFields && (sample.RedMask | sample.GreenMask | sample.BlueMask) != 0)
        return {{sample.RedMask, sample.GreenMask, sample.BlueMask}};
    if (sample.BitCount == 16)
        return bitFields ? Masks{{0xF800, 0x07E0, 0x001F}} : Masks{{0x7C00, 0x03E0, 0x001F}};
    return {{0xFF0000, 0x00FF00, 0x0000FF}};
}

int ShiftOf(std::uint32_t mask) {
    int shift = 0;
    // The test for 0 ends the loop for an empty mask, which has no set bit to stop at.
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Counts the unbroken ones from the lowest set bit: 0x07E0 has shift 5 and length 6. An empty mask
// gives 0.
int LengthOf(std::uint32_t mask) {
    mask >>= ShiftOf(mask);
    int length = 0;
    for (; mask & 1; mask >>= 1)
        ++length;
    return length;
}

// The top `length` bits of an 8-bit channel (channels are at most 8 bits wide here).
std::uint32_t Narrow(std::uint32_t channel, int length) {
    return length == 0 ? 0 : channel >> (8 - length);
}

// Back to 8 bits, the narrow value repeated to fill the low bits.
std::uint32_t Widen(std::uint32_t value, int length) {
    if (length == 0)
        return 0;
    // With five bits, 0xB7 narrows to 0x16. Laid down twice that makes the ten bits 0x2D6, and
    // shifting off the two surplus ones leaves 0xB5. Length 0 has to return earlier, as `filled`
    // would not grow.
    std::uint32_t widened = 0;
    int filled = 0;
    for (; filled < 8; filled += length)
        widened = widened << length | value;
    return widened >> (filled - 8) & 0xFF;
}

std::uint32_t ChannelOf(std::uint32_t color, int channel) {
    return color >> (8 * channel) & 0xFF;
}

// In 5-6-5 the colour 0x3C2814 (red 20, green 40, blue 60) narrows to 2, 10 and 7, which pack to
// 0x1147.
std::uint32_t PackColor(std::uint32_t color, const Masks& masks) {
    std::uint32_t value = 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t mask = masks.channel[c];
        value |= Narrow(ChannelOf(color, c), LengthOf(mask)) << ShiftOf(mask);
    }
    return value;
}

std::uint32_t DefaultPattern(const BitmapSample& sample, int x, int y) {
    // The remainder keeps the index within the pixel's bits. A sample's own pattern gets no such
    // limit, and a larger index would spill into neighbouring pixels when packed.
    if (Indexed(sample))
        return static_cast<std::uint32_t>(x + 3 * y + x * y / 2) % (1u << sample.BitCount);
    const std::uint32_t red = (x * 53 + y * 17 + 20) & 0xFF;
    const std::uint32_t green = (y * 71 + x * 5 + 40) & 0xFF;
    const std::uint32_t blue = (x * 29 + y * 97 + 60) & 0xFF;
    return red | green << 8 | blue << 16;
}

std::uint32_t PatternAt(const BitmapSample& sample, int x, int y) {
    return sample.Pattern ? sample.Pattern(x, y) : DefaultPattern(sample, x, y);
}

// The picture's row that comes `fileRow`-th in the file.
int PictureRow(const BitmapSample& sample, int fileRow) {
    // With height 3 and the usual bottom-up order, file row 0 is picture row 2.
    return sample.TopDown ? fileRow : sample.Height - 1 - fileRow;
}

std::vector<unsigned char> EncodeRow(const BitmapSample& sample, int y) {
    const int bits = sample.BitCount;
    const Masks masks = MasksOf(sample);
    // Rows are padded to whole 32-bit words: 33 pixels of 1 bit take 8 bytes, 11 take 4. The
    // vector starts zeroed, which the |= below and the padding rely on.
    std::vector<unsigned char> row((sample.Width * bits + 31) / 32 * 4);
    for (int x = 0; x < sample.Width; ++x) {
        const std::uint32_t pattern = PatternAt(sample, x, y);
        const std::uint32_t value = Indexed(sample) ? pattern : PackColor(pattern, masks);
        if (bits < 8) {
            // The leftmost pixel takes the highest bits. At 1 bit, x = 10 lands in byte 1 with a
            // shift of 8 - 1 - 2 = 5.
            row[x * bits / 8] |= static_cast<unsigned char>(value << (8 - bits - x * bits % 8));
        } else {
            for (int i = 0; i < bits / 8; ++i)
                row[x * (bits / 8) + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    }
    return row;
}

// Run-length coding of palette indices, one byte (RLE8) or one nibble (RLE4) each.
class RleEncoder {
public:
    explicit RleEncoder(bool nibbles) : nibbles_(nibbles) {}

    void Row(const std::vector<std::uint8_t>& row) {
        // Only the address is kept, so the caller's row must outlive this call's loop. The output
        // carries on from the row before.
        row_ = &row;
        // Trailing zeros are left to the end-of-line or end-of-bitmap code.
        end_ = static_cast<int>(row.size());
        while (end_ > 0 && row[end_ - 1] == 0)
            --end_;
        for (int x = 0; x < end_;)
            x += Piece(x);
    }
    void EndOfLine() { Code(0, 0); }
    void EndOfBitmap() { Code(0, 1); }
    // Moves the decoder's position without painting. Both distances must fit in a byte, so callers
    // cap them at 255.
    void Delta(int right, int down) {
        Code(0, 2);
        Code(right, down);
    }
    // Empties the encoder's output, so it comes last, after EndOfBitmap.
    std::vector<unsigned char> Take() { return std::move(out_); }

private:
    static constexpr int kMaxCount = 255;

    void Code(int first, int second) {
        out_.push_back(static_cast<unsigned char>(first));
        out_.push_back(static_cast<unsigned char>(second));
    }
    // Stops at `end_`, at another value or at 255, the largest count a code's byte can hold; a
    // longer run goes on in the next piece.
    int Same(int x, std::uint8_t value) const {
        int count = 0;
        while (x + count < end_ && (*row_)[x + count] == value && count < kMaxCount)
            ++count;
        return count;
    }
    bool WorthACode(int x) const { return Same(x, 0) >= 4 || Same(x, (*row_)[x]) >= 3; }
    // Encodes what starts at x and returns how many pixels that took.
    int Piece(int x) {
        // The order of the tests matters: four or more zeros become a skip, while exactly three
        // fall through and are coded as a run of index 0.
        const int zeros = Same(x, 0);
        if (zeros >= 4) {
            Delta(zeros, 0);
            return zeros;
        }
        const int run = Same(x, (*row_)[x]);
        if (run >= 3) {
            Code(run, Packed((*row_)[x], (*row_)[x]));
            return run;
        }
        // Gathers pixels until one starts something worth its own code. Starting at 1 means at
        // least one pixel is taken, so the loop in Row moves on.
        int count = 1;
        while (x + count < end_ && count < kMaxCount && !WorthACode(x + count))
            ++count;
        // Absolute mode cannot hold one or two pixels: after a 0 byte, the counts 1 and 2 mean end
        // of bitmap and delta. Such short stretches go out as runs of one.
        if (count < 3) {
            for (int i = 0; i < count; ++i)
                Code(1, Packed((*row_)[x + i], (*row_)[x + i]));
        } else {
            Absolute(x, count);
        }
        return count;
    }
    void Absolute(int x, int count) {
        Code(0, count);
        const std::size_t start = out_.size();
        const int step = nibbles_ ? 2 : 1;
        for (int i = 0; i < count; i += step) {
            // An odd nibble count leaves half a byte over, filled with 0. Indices 14, 2, 5, 8, 11
            // become E2 58 B0.
            const std::uint8_t second = i + 1 < count ? (*row_)[x + i + 1] : 0;
            out_.push_back(nibbles_ ? Packed((*row_)[x + i], second) : (*row_)[x + i]);
        }
        // Absolute data must end on a 16-bit boundary; those three bytes get a fourth. The padding
        // is not part of the count.
        if ((out_.size() - start) % 2)
            out_.push_back(0);
    }
    // For RLE4 the first pixel takes the high nibble, and indices must be below 16. RLE8 ignores
    // the second.
    unsigned char Packed(std::uint8_t first, std::uint8_t second) const {
        return static_cast<unsigned char>(nibbles_ ? first << 4 | second : first);
    }

    bool nibbles_;
    const std::vector<std::uint8_t>* row_ = nullptr;
    int end_ = 0;
    std::vector<unsigned char> out_;
};

std::vector<unsigned char> EncodeRle(const BitmapSample& sample) {
    std::vector<std::vector<std::uint8_t>> rows(sample.Height);
    // Stays -1 for a picture of nothing but index 0, whose data is then just the end-of-bitmap
    // code.
    int lastUsedRow = -1;
    for (int r = 0; r < sample.Height; ++r) {
        for (int x = 0; x < sample.Width; ++x)
            rows[r].push_back(
                static_cast<std::uint8_t>(PatternAt(sample, x, PictureRow(sample, r))));
        for (std::uint8_t index : rows[r]) {
            if (index != 0)
                lastUsedRow = r;
        }
    }
    auto blank = [&](int r) {
        for (std::uint8_t index : rows[r]) {
            if (index != 0)
                return false;
        }
        return true;
    };
    RleEncoder encoder(sample.Compression == SampleCompression::Rle4);
    for (int r = 0; r <= lastUsedRow;) {
        if (blank(r)) {
            int rowsDown = 0;
            // Cannot run past the last row, because `lastUsedRow` itself is not blank. More than
            // 255 blank rows take several deltas.
            while (blank(r + rowsDown) && rowsDown < 255)
                ++rowsDown;
            // The position is at column 0 here, at the start or after an end-of-line code, so
            // moving straight down reaches the start of a row.
            encoder.Delta(0, rowsDown);
            r += rowsDown;
            continue;
        }
        encoder.Row(rows[r]);
        // The last used row gets no end-of-line code; the end-of-bitmap code closes it and leaves
        // blank rows after it unwritten.
        if (++r <= lastUsedRow)
            encoder.EndOfLine();
    }
    encoder.EndOfBitmap();
    return encoder.Take();
}

std::vector<unsigned char> EncodePixels(const BitmapSample& sample) {
    if (RunLength(sample))
        return EncodeRle(sample);
    std::vector<unsigned char> pixels;
    for (int r = 0; r < sample.Height; ++r) {
        const std::vector<unsigned char> row = EncodeRow(sample, PictureRow(sample, r));
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

// These sizes must match the bytes that get written, since the pixel offset is computed from them:
// 40 for Info, 68 more for V4 and another 16 for V5.
std::uint32_t HeaderSizeOf(SampleHeader header) {
    switch (header) {
    case SampleHeader::Core:
        return 12;
    case SampleHeader::Info:
        return 40;
    case SampleHeader::V4:
        return 108;
    case SampleHeader::V5:
        return 124;
    }
    return 0;
}

void AppendInfoHeader(std::vector<unsigned char>& file, const BitmapSample& sample,
                      std::size_t imageSize) {
    Append32(file, HeaderSizeOf(sample.Header));
    Append32(file, static_cast<std::uint32_t>(sample.Width));
    // A negative height marks a top-down file; -3 is stored as 0xFFFFFFFD.
    Append32(file, static_cast<std::uint32_t>(sample.TopDown ? -sample.Height : sample.Height));
    Append16(file, 1);
    Append16(file, static_cast<std::uint32_t>(sample.BitCount));
    // Written as its number, so the order of SampleCompression's values must stay that of BI_RGB,
    // BI_RLE8, BI_RLE4 and BI_BITFIELDS, 0 to 3.
    Append32(file, static_cast<std::uint32_t>(sample.Compression));
    Append32(file, static_cast<std::uint32_t>(imageSize));
    Append32(file, 2835); // 72 dots per inch
    Append32(file, 2835);
    Append32(file, static_cast<std::uint32_t>(sample.ColorsUsed));
    Append32(file, 0);
    if (sample.Header == SampleHeader::Info)
        return;
    const bool bitFields = sample.Compression == SampleCompression::BitFields;
    for (std::uint32_t mask : MasksOf(sample).channel)
        Append32(file, bitFields ? mask : 0);
    Append32(file, 0);                   // alpha mask
    Append32(file, 0x73524742);          // 'sRGB'
    file.insert(file.end(), 36 + 12, 0); // end points and gamma, unused with sRGB
    if (sample.Header == SampleHeader::V5) {
        Append32(file, 4); // LCS_GM_IMAGES
        Append32(file, 0); // no profile
        Append32(file, 0);
        Append32(file, 0);
    }
}

BitmapSample Kind(std::string name, SampleHeader header, int bitCount,
                  SampleCompression compression = SampleCompression::Rgb) {
    BitmapSample sample;
    sample.Name = std::move(name);
    sample.Header = header;
    sample.BitCount = bitCount;
    sample.Compression = compression;
    if (bitCount < 8)
        sample.Width = 11; // rows that end inside a byte
    return sample;
}

// Runs, absolute mode, deltas across and down, end-of-line and an early end-of-bitmap.
std::uint32_t RlePattern(int x, int y) {
    // Row 0 comes last in a bottom-up file, so it is left to the early end-of-bitmap; rows 3 and 4
    // together make one delta of two rows.
    if (y == 0 || y == 3 || y == 4)
        return 0;
    if (x < 9)
        return 1 + y;
    // Neighbours differ by 3, so no run forms: row 1 gives 14, 2, 5, 8, 11, an odd count that
    // needs padding. Values stay within 1 to 15 to suit RLE4.
    if (x < 14)
        return (x * 3 + y) % 15 + 1;
    if (x < 20)
        return 0;
    if (x < 25)
        return 7;
    // Two lone pixels, 9 and 10, too few for absolute mode.
    if (x < 27)
        return x - 16;
    return 0;
}

BitmapSample WithMasks(BitmapSample sample, const Masks& masks) {
    sample.RedMask = masks.channel[0];
    sample.GreenMask = masks.channel[1];
    sample.BlueMask = masks.channel[2];
    return sample;
}

BitmapSample TopDown(BitmapSample sample) {
    sample.Name = "top-down-" + sample.Name;
    sample.TopDown = true;
    return sample;
}

// Rows one pixel wide and one pixel past a word: a row size rounded up
// wrongly comes out a whole word short there.
BitmapSample OfWidth(BitmapSample sample, int width) {
    sample.Name += "-" + std::to_string(width) + "-wide";
    sample.Width = width;
    return sample;
}

BitmapSample RleKind(std::string name, SampleHeader header, int bitCount) {
    BitmapSample sample = Kind(std::move(name), header, bitCount,
                               bitCount == 8 ? SampleCompression::Rle8 : SampleCompression::Rle4);
    sample.Width = 40;
    sample.Height = 7;
    sample.Pattern = RlePattern;
    return sample;
}

} // namespace

std::vector<unsigned char> MakeBitmapFile(const BitmapSample& sample) {
    const std::vector<unsigned char> pixels = EncodePixels(sample);
    const bool core = sample.Header == SampleHeader::Core;
    const bool masksAfterHeader =
        sample.Header == SampleHeader::Info && sample.Compression == SampleCompression::BitFields;
    // An Info file with bit fields has three masks between header and pixels: 14 + 40 + 12 = 66.
    // V4 and V5 hold theirs inside the header. Core table entries take 3 bytes, so core-1 starts
    // its pixels at 14 + 12 + 6 = 32.
    const std::size_t pixelOffset = 14 + HeaderSizeOf(sample.Header) + (masksAfterHeader ? 12 : 0) +
                                    TableSize(sample) * (core ? 3 : 4);
    std::vector<unsigned char> file{'B', 'M'};
    Append32(file, static_cast<std::uint32_t>(pixelOffset + pixels.size()));
    Append32(file, 0);
    Append32(file, static_cast<std::uint32_t>(pixelOffset));
    if (core) {
        Append32(file, 12);
        // The core header has no field for compression, colours used or a top-down order, so core
        // samples should leave those at their defaults.
        Append16(file, static_cast<std::uint32_t>(sample.Width));
        Append16(file, static_cast<std::uint32_t>(sample.Height));
        Append16(file, 1);
        Append16(file, static_cast<std::uint32_t>(sample.BitCount));
    } else {
        AppendInfoHeader(file, sample, pixels.size());
    }
    if (masksAfterHeader) {
        for (std::uint32_t mask : MasksOf(sample).channel)
            Append32(file, mask);
    }
    for (int i = 0; i < TableSize(sample); ++i) {
        const std::uint32_t color = SamplePaletteColor(sample.BitCount, i);
        // Blue goes first, the reverse of the colour's own byte order.
        for (int c = 2; c >= 0; --c)
            file.push_back(static_cast<unsigned char>(ChannelOf(color, c)));
        if (!core)
            file.push_back(0);
    }
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Needs a depth of at least 1, or `last` would be 0. At 1 bit, entry 0 is 0x28FF00 and entry 1 is
// 0x7100FF.
std::uint32_t SamplePaletteColor(int bitCount, int index) {
    const int last = (1 << bitCount) - 1;
    const std::uint32_t red = static_cast<std::uint32_t>(index * 255 / last);
    const std::uint32_t green = 255 - red;
    const std::uint32_t blue = static_cast<std::uint32_t>(index * 73 + 40) & 0xFF;
    return red | green << 8 | blue << 16;
}

std::uint32_t SampleColor(const BitmapSample& sample, int x, int y) {
    const std::uint32_t pattern = PatternAt(sample, x, y);
    if (Indexed(sample)) {
        const bool inTable = pattern < static_cast<std::uint32_t>(TableSize(sample));
        return inTable ? SamplePaletteColor(sample.BitCount, static_cast<int>(pattern)) : 0;
    }
    const Masks masks = MasksOf(sample);
    std::uint32_t color = 0;
    // Repeats the loss the file causes: a five-bit channel comes back as the widened value, while
    // eight-bit channels pass unchanged.
    for (int c = 0; c < 3; ++c) {
        const int length = LengthOf(masks.channel[c]);
        color |= Widen(Narrow(ChannelOf(pattern, c), length), length) << (8 * c);
    }
    return color;
}

std::vector<BitmapSample> BitmapSampleKinds() {
    using H = SampleHeader;
    using C = SampleCompression;
    // What loading keeps: the depth of a table or of 24 bits, 5-5-5 for 16
    // bits, 32 bits for any picture whose colours come through masks.
    const auto loads = [](BitmapSample sample, int depth) {
        sample.LoadedDepth = depth;
        return sample;
    };
    // The default pattern reaches 8 + 15 + 20 = 43 at (8, 5), well past the 20 entries, and
    // SampleColor expects black there.
    BitmapSample shortTable = loads(Kind("info-8-short-table", H::Info, 8), 8);
    shortTable.ColorsUsed = 20;
    shortTable.Width = 9;
    shortTable.Height = 6; // some indices are past the table
    BitmapSample longRuns = loads(Kind("info-rle8-long-runs", H::Info, 8, C::Rle8), 8);
    longRuns.Width = 600;
    longRuns.Height = 2;
    // The gap of 280 zeros splits into deltas of 255 and 25, the final 310 pixels into runs of 255
    // and 55.
    longRuns.Pattern = [](int x, int y) -> std::uint32_t {
        if (x < 10)
            return 3;
        if (x < 290)
            return 0; // a gap longer than one delta can skip
        return 4 + y; // a run longer than one code can hold
    };
    // Red in the low byte: only a reader that honours the masks gets it right.
    const Masks rgbx{{0x000000FF, 0x0000FF00, 0x00FF0000}};
    // The same layout as plain 16-bit pixels, but given through masks, so the expected depth is 32
    // instead of 15.
    const Masks rgb555{{0x7C00, 0x03E0, 0x001F}};
    return {
        loads(Kind("core-1", H::Core, 1), 1),
        loads(Kind("core-4", H::Core, 4), 4),
        loads(Kind("core-8", H::Core, 8), 8),
        loads(Kind("core-24", H::Core, 24), 24),
        loads(Kind("info-1", H::Info, 1), 1),
        loads(OfWidth(Kind("info-1", H::Info, 1), 1), 1),
        loads(OfWidth(Kind("info-1", H::Info, 1), 33), 1),
        loads(Kind("info-4", H::Info, 4), 4),
        loads(Kind("info-8", H::Info, 8), 8),
        loads(Kind("info-16", H::Info, 16), 15),
        loads(Kind("info-24", H::Info, 24), 24),
        loads(Kind("info-32", H::Info, 32), 32),
        shortTable,
        loads(Kind("info-16-bitfields-565", H::Info, 16, C::BitFields), 32),
        loads(WithMasks(Kind("info-32-bitfields-rgbx", H::Info, 32, C::BitFields), rgbx), 32),
        loads(RleKind("info-rle8", H::Info, 8), 8),
        loads(RleKind("info-rle4", H::Info, 4), 4),
        longRuns,
        loads(Kind("v4-24", H::V4, 24), 24),
        loads(WithMasks(Kind("v4-16-bitfields-555", H::V4, 16, C::BitFields), rgb555), 32),
        loads(Kind("v5-8", H::V5, 8), 8),
        loads(WithMasks(Kind("v5-32-bitfields-rgbx", H::V5, 32, C::BitFields), rgbx), 32),
        loads(RleKind("v5-rle4", H::V5, 4), 4),
        loads(TopDown(Kind("info-1", H::Info, 1)), 1),
        loads(TopDown(Kind("info-8", H::Info, 8)), 8),
        loads(TopDown(Kind("info-24", H::Info, 24)), 24),
        loads(TopDown(Kind("v5-16-bitfields-565", H::V5, 16, C::BitFields)), 32),
    };
}

// Overwrites bytes in place and does not grow the file; `at` throws std::out_of_range for an
// offset past the end.
void PutU16(std::vector<unsigned char>& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<unsigned char>(value);
    bytes.at(offset + 1) = static_cast<unsigned char>(value >> 8);
}

void PutU32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value) {
    PutU16(bytes, offset, static_cast<std::uint16_t>(value));
    PutU16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}
