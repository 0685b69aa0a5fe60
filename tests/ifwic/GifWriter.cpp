/*
 * Builds a GIF89a file in memory from one or more pictures. writeGif first collects one palette
 * over all frames, because the screen header and every frame refer to it by index. putScreen then
 * writes the size and the global table, and putFrame adds each picture as a control block, a
 * descriptor and LZW data. literalLzw turns pixels into codes, CodeWriter packs these into bytes,
 * and putSubBlocks cuts the bytes into blocks.
 */
#include "GifWriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

using Bytes = std::vector<BYTE>;

// Literals take the codes 0 to 255, so the clear code is 256, the end code 257 and the first codes
// are 9 bits wide.
constexpr int kMinimumCodeSize = 8;
constexpr unsigned int kClearCode = 1u << kMinimumCodeSize;
constexpr unsigned int kEndCode = kClearCode + 1;
// After a clear, 250 literals make a decoder add 249 table entries, 258 to 506. That stays below
// 512, where it would start to read 10-bit codes.
constexpr int kCodeWidth = kMinimumCodeSize + 1;
// Literals between clear codes, few enough that the code width never grows.
constexpr int kLiteralsPerClear = 250;
// A sub-block's length is a single byte, and length 0 is taken by the terminator.
constexpr std::size_t kLargestSubBlock = 255;

void putLittle16(Bytes& out, UINT value) {
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

bool sameColour(const Rgba& a, const Rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Entries stand in order of first appearance. Alpha counts as part of the colour, so transparent
// pixels of different colours would take separate entries.
std::vector<Rgba> paletteOf(const std::vector<TestPicture>& frames) {
    std::vector<Rgba> palette;
    for (const TestPicture& frame : frames) {
        for (const Rgba& pixel : frame.pixels) {
            if (std::none_of(palette.begin(), palette.end(),
                             [&](const Rgba& entry) { return sameColour(entry, pixel); })) {
                palette.push_back(pixel);
            }
        }
    }
    if (palette.size() > 256) {
        throw std::invalid_argument("a GIF palette holds 256 colours");
    }
    return palette;
}

// The pixel must be in the palette, which holds when the palette was built from the same frames.
BYTE indexOf(const std::vector<Rgba>& palette, const Rgba& pixel) {
    return static_cast<BYTE>(
        std::find_if(palette.begin(), palette.end(),
                     [&](const Rgba& entry) { return sameColour(entry, pixel); }) -
        palette.begin());
}

// The table's size is 2^(field + 1) entries.
int paletteSizeField(std::size_t colours) {
    // Five colours pass 2 and 4 and stop at 8 entries, field 2. One colour still gives a table of
    // two, and 256 give field 7, the most its three bits hold.
    int field = 0;
    while ((2u << field) < colours) {
        ++field;
    }
    return field;
}

class CodeWriter {
public:
    // Codes are packed from the lowest bit up. Code 256 gives the byte 00 and leaves one bit, 1;
    // code 5 then makes 1 | 5 << 1, the byte 0B, and leaves two bits. At most 7 bits wait between
    // calls.
    void put(unsigned int code) {
        pending_ |= code << bits_;
        bits_ += kCodeWidth;
        while (bits_ >= 8) {
            flushByte();
        }
    }
    Bytes finish() {
        if (bits_ > 0) {
            flushByte();
        }
        return bytes_;
    }

private:
    void flushByte() {
        bytes_.push_back(static_cast<BYTE>(pending_));
        pending_ >>= 8;
        // The last flush may hold fewer than 8 bits; the count then stops at 0 and the byte's
        // upper bits stay zero.
        bits_ = std::max(bits_ - 8, 0);
    }

    Bytes bytes_;
    unsigned int pending_ = 0;
    int bits_ = 0;
};

Bytes literalLzw(const TestPicture& frame, const std::vector<Rgba>& palette) {
    CodeWriter codes;
    for (std::size_t k = 0; k < frame.pixels.size(); ++k) {
        // This also holds for the first pixel, so the data of a frame with pixels starts with a
        // clear code.
        if (k % kLiteralsPerClear == 0) {
            codes.put(kClearCode);
        }
        codes.put(indexOf(palette, frame.pixels[k]));
    }
    codes.put(kEndCode);
    return codes.finish();
}

// 292 bytes become a block of 255, one of 37 and the terminator; empty data gives the terminator
// alone.
void putSubBlocks(Bytes& out, const Bytes& data) {
    for (std::size_t done = 0; done < data.size();) {
        const std::size_t size = std::min(kLargestSubBlock, data.size() - done);
        out.push_back(static_cast<BYTE>(size));
        out.insert(out.end(), data.begin() + done, data.begin() + done + size);
        done += size;
    }
    out.push_back(0);
}

void putScreen(Bytes& out, const TestPicture& first, const std::vector<Rgba>& palette) {
    putLittle16(out, first.width);
    putLittle16(out, first.height);
    const int sizeField = paletteSizeField(palette.size());
    out.push_back(static_cast<BYTE>(0x80 | (7 << 4) | sizeField)); // global table, 8-bit colour
    out.insert(out.end(), {0, 0});                                 // background, aspect
    // The table must have exactly the declared length, so five colours are filled up to eight
    // entries.
    for (std::size_t entry = 0; entry < (2u << sizeField); ++entry) {
        const Rgba colour = entry < palette.size() ? palette[entry] : Rgba{};
        out.insert(out.end(), {colour.r, colour.g, colour.b});
    }
}

void putFrame(Bytes& out, const TestPicture& frame, const std::vector<Rgba>& palette) {
    const auto transparent = std::find_if(palette.begin(), palette.end(),
                                          [](const Rgba& entry) { return entry.a == 0; });
    const bool hasTransparent = transparent != palette.end();
    // 0x04 asks the decoder to leave the frame in place afterwards; the lowest bit says that the
    // transparent index below is valid.
    out.insert(out.end(), {0x21, 0xF9, 4, static_cast<BYTE>(0x04 | (hasTransparent ? 1 : 0))});
    putLittle16(out, 10); // a tenth of a second
    out.push_back(hasTransparent ? static_cast<BYTE>(transparent - palette.begin()) : 0);
    out.push_back(0);
    out.push_back(0x2C);
    putLittle16(out, 0);
    putLittle16(out, 0);
    putLittle16(out, frame.width);
    putLittle16(out, frame.height);
    out.push_back(0); // no local table, not interlaced
    out.push_back(kMinimumCodeSize);
    putSubBlocks(out, literalLzw(frame, palette));
}

} // namespace

// There must be at least one frame, since the first one sets the screen size. More than 256
// colours throw before anything is written.
std::vector<BYTE> writeGif(const std::vector<TestPicture>& frames) {
    const std::vector<Rgba> palette = paletteOf(frames);
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    putScreen(out, frames.front(), palette);
    for (const TestPicture& frame : frames) {
        putFrame(out, frame, palette);
    }
    out.push_back(0x3B);
    return out;
}
