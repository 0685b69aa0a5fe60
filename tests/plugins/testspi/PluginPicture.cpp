/*
 * Builds a device-independent bitmap in two memory blocks, one for header, masks and palette and
 * one for the pixels, entirely from the answers. The answers first become a Shape and Colours,
 * from which the natural block sizes follow; other answers can then override header fields and
 * block sizes separately, so the two may disagree on purpose. Writes go through Locked, which
 * clips them to the real block, so such a mismatch does not write outside it. Blocks are owned
 * from the moment they are allocated, and an exception on the way frees them.
 */
#include "PluginPicture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Keeps a mistaken answer from eating the 32-bit address space.
constexpr std::uint64_t kLargestBlock = 256u << 20;
constexpr std::uint32_t kDefaultColour = 0x808080;

std::uint64_t magnitude(long value) {
    // Negating after the conversion to unsigned also works for LONG_MIN, whose negation does not
    // fit a long.
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

bool isDibDepth(long bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

struct Shape {
    long width;
    long height;
    int bits;

    std::uint64_t rows() const { return magnitude(height); }
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    std::uint64_t stride() const { return (magnitude(width) * bits + 31) / 32 * 4; }
    std::uint64_t rowBytes() const { return stride() * rows(); }
    std::size_t paletteEntries() const { return bits <= 8 ? std::size_t{1} << bits : 0; }
};

Shape shapeOf(const Answers& answers) {
    const long bits = answers.number("bits", 24);
    // Checked before the shape exists, because the palette size and the pixel packing below rely
    // on one of these depths.
    if (!isDibDepth(bits)) {
        throw std::invalid_argument("bits is no DIB depth");
    }
    const Shape shape{answers.number("width", 4), answers.number("height", 3),
                      static_cast<int>(bits)};
    if (shape.rowBytes() > kLargestBlock) {
        throw std::bad_alloc();
    }
    return shape;
}

// The palette, and what each row holds: a palette index up to 8 bits, else an RRGGBB colour.
struct Colours {
    std::vector<std::uint32_t> palette;
    std::vector<std::uint32_t> listedRows; // from the top
    std::uint32_t otherRows;

    // Takes the row counted from the top of the picture, whatever the storage order. Rows past the
    // end of the list share otherRows.
    std::uint32_t valueOf(std::uint64_t top) const {
        return top < listedRows.size() ? listedRows[top] : otherRows;
    }
};

std::vector<std::uint32_t> greyRamp(std::size_t entries) {
    std::vector<std::uint32_t> ramp(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        // Multiplying by 0x010101 copies the grey level into red, green and blue. With 16 entries,
        // entry 1 is 255 / 15 = 17, or 0x111111. The smallest palette has 2 entries, so the
        // divisor is at least 1.
        ramp[i] = static_cast<std::uint32_t>(i * 255 / (entries - 1)) * 0x010101;
    }
    return ramp;
}

std::vector<std::uint32_t> paletteOf(const Answers& answers, std::size_t entries,
                                     std::uint32_t index) {
    if (answers.has("palette")) {
        std::vector<std::uint32_t> palette = answers.colours("palette");
        // A short list is filled up with black and a long one is cut, so the palette always has
        // the size the depth calls for.
        palette.resize(entries);
        return palette;
    }
    std::vector<std::uint32_t> palette = greyRamp(entries);
    // An index outside the palette leaves the grey ramp as it is; putPixel later keeps only the
    // low bits of such an index.
    if (index < entries) {
        palette[index] = answers.colour("color", kDefaultColour);
    }
    return palette;
}

// Row colours of a palette picture take the entries from 0 on, one per distinct colour.
std::uint32_t entryFor(std::vector<std::uint32_t>& palette, std::vector<std::uint32_t>& taken,
                       std::uint32_t colour) {
    const auto found = std::find(taken.begin(), taken.end(), colour);
    const std::size_t slot = static_cast<std::size_t>(found - taken.begin());
    if (found == taken.end()) {
        taken.push_back(colour);
    }
    // More distinct colours than entries start again at 0 and replace what is there: at 1 bit the
    // third colour takes entry 0, which changes the rows already pointing to it.
    const std::size_t entry = slot % palette.size();
    palette[entry] = colour;
    return static_cast<std::uint32_t>(entry);
}

Colours coloursOf(const Answers& answers, const Shape& shape) {
    const std::size_t entries = shape.paletteEntries();
    const auto index = static_cast<std::uint32_t>(answers.number("index", 1));
    // Palette pictures carry an index in otherRows and true-colour ones the colour itself;
    // putPixel tells them apart by the depth.
    Colours colours{entries ? paletteOf(answers, entries, index) : std::vector<std::uint32_t>{},
                    {},
                    entries ? index : answers.colour("color", kDefaultColour)};
    std::vector<std::uint32_t> taken;
    for (const std::uint32_t colour : answers.colours("rowcolors")) {
        // At 8 bits, FF0000,00FF00,FF0000 gives the rows indices 0, 1, 0. This runs after the
        // palette is made, so row colours replace its first entries, even the one "color" has set.
        colours.listedRows.push_back(entries ? entryFor(colours.palette, taken, colour) : colour);
    }
    return colours;
}

BYTE red(std::uint32_t colour) {
    return static_cast<BYTE>(colour >> 16);
}
BYTE green(std::uint32_t colour) {
    return static_cast<BYTE>(colour >> 8);
}
BYTE blue(std::uint32_t colour) {
    return static_cast<BYTE>(colour);
}

std::vector<BYTE> infoBytes(const Answers& answers, const Shape& shape,
                            const std::vector<std::uint32_t>& palette, std::uint64_t imageSize) {
    BITMAPINFOHEADER header{};
    // The header- answers change what the header claims, while the palette and rows still follow
    // the shape.
    header.biSize = static_cast<DWORD>(answers.number("header-size", sizeof header));
    header.biWidth = answers.number("header-width", shape.width);
    header.biHeight = answers.number("header-height", shape.height);
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(answers.number("header-bits", shape.bits));
    header.biCompression = static_cast<DWORD>(
        answers.number("header-compression", answers.number("compression", BI_RGB)));
    // This is the natural size of the pixel data, even when "pixel-bytes" makes the block longer
    // or shorter.
    header.biSizeImage = static_cast<DWORD>(imageSize);
    header.biClrUsed = static_cast<DWORD>(answers.number("header-colors", 0));

    // Bit-field masks, say, between the header and the colour table.
    const std::vector<BYTE> masks = answers.bytes("masks");
    std::vector<BYTE> bytes(sizeof header + masks.size() + palette.size() * sizeof(RGBQUAD));
    std::memcpy(bytes.data(), &header, sizeof header);
    std::copy(masks.begin(), masks.end(), bytes.begin() + sizeof header);
    const std::size_t paletteStart = sizeof header + masks.size();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // RGBQUAD stores blue first and a reserved zero last, so the RRGGBB value is taken apart
        // rather than copied.
        const RGBQUAD entry{blue(palette[i]), green(palette[i]), red(palette[i]), 0};
        std::memcpy(bytes.data() + paletteStart + i * sizeof entry, &entry, sizeof entry);
    }
    return bytes;
}

void putPixel(std::vector<BYTE>& row, std::uint64_t x, int bits, std::uint32_t value) {
    if (bits <= 8) {
        const std::uint64_t bit = x * bits;
        // The leftmost pixel takes the highest bits of a byte. At 4 bits, pixel 1 starts at bit 4,
        // so the shift is 8 - 4 - 4 = 0 and it fills the low half; pixel 0 gets shift 4.
        const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
        const unsigned mask = (1u << bits) - 1;
        BYTE& byte = row[bit / 8];
        byte = static_cast<BYTE>((byte & ~(mask << shift)) | ((value & mask) << shift));
    } else if (bits == 16) {
        // Keeps the top 5 bits of each channel: 808080 gives 16 three times, which packs to 0x4210
        // and is stored low byte first as 10 42.
        const unsigned rgb555 =
            (red(value) >> 3) << 10 | (green(value) >> 3) << 5 | blue(value) >> 3;
        row[x * 2] = static_cast<BYTE>(rgb555);
        row[x * 2 + 1] = static_cast<BYTE>(rgb555 >> 8);
    } else {
        // At 32 bits the fourth byte is not touched and keeps the zero the row buffer began with.
        BYTE* pixel = &row[x * (bits / 8)];
        pixel[0] = blue(value);
        pixel[1] = green(value);
        pixel[2] = red(value);
    }
}

void fillRow(std::vector<BYTE>& row, const Shape& shape, std::uint32_t value) {
    for (std::uint64_t x = 0; x < magnitude(shape.width); ++x) {
        putPixel(row, x, shape.bits, value);
    }
}

// A key that is present but negative or not a number gives 0, not the natural size; only a missing
// key does that. The limit holds for natural sizes too.
std::uint64_t blockSize(const Answers& answers, const char* key, std::uint64_t natural) {
    const std::uint64_t size =
        answers.has(key) ? static_cast<std::uint64_t>(std::max(answers.number(key, 0), 0L))
                         : natural;
    if (size > kLargestBlock) {
        throw std::bad_alloc();
    }
    return size;
}

// How the answers have the plug-in take its blocks: "allocate" fixed, global
// or [moveable] local ones.
class Allocation {
public:
    explicit Allocation(const Answers& answers)
        : global_(answers.text("allocate", "") == "global"),
          flags_((answers.text("allocate", "") == "fixed" ? LMEM_FIXED : LMEM_MOVEABLE) |
                 LMEM_ZEROINIT) {}

    // Zero-initialised memory means that bytes no row or data reaches read as 0.
    LocalBlock allocate(std::uint64_t size) const {
        const auto bytes = static_cast<SIZE_T>(size);
        // The interface hands pictures over in local blocks.
        // cppcheck-suppress LocalAllocCalled
        LocalBlock block(global_ ? GlobalAlloc(flags_, bytes) : LocalAlloc(flags_, bytes));
        if (!block) {
            throw std::bad_alloc();
        }
        return block;
    }
    // The block made size bytes long, where it is or elsewhere.
    void resize(LocalBlock& block, std::uint64_t size) const {
        const auto bytes = static_cast<SIZE_T>(size);
        // The moveable flag lets even a fixed block be moved when it cannot grow in place.
        const UINT flags = LMEM_MOVEABLE | LMEM_ZEROINIT;
        const HLOCAL resized = global_ ? GlobalReAlloc(block.get(), bytes, flags)
                                       : LocalReAlloc(block.get(), bytes, flags);
        if (!resized) {
            throw std::bad_alloc();
        }
        // Success has already used up the old handle, so it is released without being freed; a
        // plain reset would free it, and the new handle may be the same one. On failure the throw
        // comes earlier and the block keeps its owner.
        static_cast<void>(block.release());
        block.reset(resized);
    }
    BYTE* lock(HLOCAL block) const {
        return static_cast<BYTE*>(global_ ? GlobalLock(block) : LocalLock(block));
    }
    void unlock(HLOCAL block) const {
        global_ ? GlobalUnlock(block) : LocalUnlock(block);
    }

private:
    bool global_;
    UINT flags_;
};

// A block locked for writing; what does not fit is left out.
class Locked {
public:
    // A block of size 0 is not locked, and a failed lock sets size_ to 0, so write then does
    // nothing. bytes_ must stay declared before size_, which is computed from it. The allocation
    // is held by reference and must outlive this object.
    Locked(const Allocation& allocation, HLOCAL block, std::uint64_t size)
        : allocation_(allocation), block_(block),
          bytes_(size ? allocation.lock(block) : nullptr), size_(bytes_ ? size : 0) {}
    ~Locked() {
        if (bytes_) {
            allocation_.unlock(block_);
        }
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    void write(std::uint64_t offset, const std::vector<BYTE>& bytes) {
        if (offset < size_) {
            const std::uint64_t count = std::min<std::uint64_t>(bytes.size(), size_ - offset);
            std::memcpy(bytes_ + offset, bytes.data(), static_cast<std::size_t>(count));
        }
    }

private:
    const Allocation& allocation_;
    HLOCAL block_;
    BYTE* bytes_;
    std::uint64_t size_;
};

// The first `written` rows as they are stored (the bottom ones of a bottom-up
// picture), of those that end after the byte `from`.
void writeRows(Locked& pixels, const Shape& shape, const Colours& colours, std::uint64_t written,
               std::uint64_t from) {
    std::vector<BYTE> row(static_cast<std::size_t>(shape.stride()));
    // A width of 0 gives an empty row and ends the loop at once, however large the height is.
    for (std::uint64_t top = 0; top < shape.rows() && !row.empty(); ++top) {
        fillRow(row, shape, colours.valueOf(top));
        // With 3 rows and a positive height, the top row is stored as number 2, at the end of the
        // block.
        const std::uint64_t stored = shape.height < 0 ? top : shape.rows() - 1 - top;
        if (stored < written && (stored + 1) * row.size() > from) {
            pixels.write(stored * row.size(), row);
        }
    }
}

} // namespace

// Reads the answers directly, without makePicture's depth and size checks, so it can describe a
// picture makePicture refuses. A top-down picture's negative height is reported as positive.
SusiePictureInfo describePicture(const Answers& answers) {
    SusiePictureInfo info{};
    info.width =
        answers.number("info-width", static_cast<long>(magnitude(answers.number("width", 4))));
    info.height =
        answers.number("info-height", static_cast<long>(magnitude(answers.number("height", 3))));
    info.colorDepth = static_cast<short>(answers.number("depth", answers.number("bits", 24)));
    return info;
}

PictureBlocks makePicture(const Answers& answers) {
    const Shape shape = shapeOf(answers);
    const Colours colours = coloursOf(answers, shape);
    // Given pixel data (RLE, say) stands in for the rows.
    const bool given = answers.has("pixel-data");
    const std::vector<BYTE> data = answers.bytes("pixel-data");
    const std::uint64_t imageSize = given ? data.size() : shape.rowBytes();
    const std::vector<BYTE> info = infoBytes(answers, shape, colours.palette, imageSize);
    const std::uint64_t infoSize = blockSize(answers, "info-bytes", info.size());
    const std::uint64_t pixelSize = blockSize(answers, "pixel-bytes", imageSize);
    const Allocation allocation(answers);
    PictureBlocks blocks{allocation.allocate(infoSize), {}};
    // The temporary unlocks the block at the end of this statement.
    Locked(allocation, blocks.info.get(), infoSize).write(0, info);
    const auto written = static_cast<std::uint64_t>(answers.number("written-rows", LONG_MAX));
    // Each call locks afresh and unlocks on return: the block must be unlocked before it is
    // resized, and its handle may differ afterwards.
    const auto writePixels = [&](std::uint64_t size, std::uint64_t from) {
        Locked pixels(allocation, blocks.pixels.get(), size);
        if (given) {
            pixels.write(0, data);
        } else {
            writeRows(pixels, shape, colours, written, from);
        }
    };
    if (answers.has("scratch-bytes")) {
        // Freed at once, as a decoder's buffer of its own.
        allocation.allocate(blockSize(answers, "scratch-bytes", 0));
    }
    // A block made to another size is written as far as it holds, then
    // resized and written on.
    const std::uint64_t first = blockSize(answers, "pixel-bytes-first", pixelSize);
    blocks.pixels = allocation.allocate(first);
    writePixels(first, 0);
    if (first != pixelSize) {
        allocation.resize(blocks.pixels, pixelSize);
        // A 4 by 3 picture at 24 bits has 12-byte rows, 36 bytes in all. If the first size is 20,
        // the first pass writes row 0 and 8 bytes of row 1; this one writes rows 1 and 2 whole.
        // Given data is written again from its start.
        writePixels(pixelSize, first);
    }
    return blocks;
}
