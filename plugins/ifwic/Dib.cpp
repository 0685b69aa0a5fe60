/*
 * Turns a decoded picture into a bottom-up DIB in two blocks, one for the header and colours, one
 * for the rows. renderDib picks the path: a picture shown as stored that has indexed colours goes
 * through renderIndexed and keeps its depth, while the rest is converted to BGRA, laid over white
 * by composeRow and placed pixel by pixel or row by row by OrientedDib. Both paths draw their rows
 * from renderRows, which decodes in bands and reports progress after each.
 */
#include "Dib.h"
#include "ExifOrientation.h"
#include "SpiError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr UINT kRowsPerStep = 16;
constexpr UINT kBgraBytes = 4;
constexpr UINT kBgrBytes = 3;
// Beyond this no allocation is tried: sizes stay valid as INT and DWORD.
constexpr ULONGLONG kLargestBlock = 0x7FFFFFFF;

// Callers multiply in ULONGLONG before coming here, so an oversized product arrives whole and is
// refused instead of wrapping to a small size.
std::size_t blockSize(ULONGLONG bytes) {
    if (bytes > kLargestBlock) {
        throw SpiError(SPI_NO_MEMORY);
    }
    return static_cast<std::size_t>(bytes);
}

LONG pelsPerMeter(double dpi) {
    return static_cast<LONG>(std::lround(dpi / 0.0254));
}

// Adding 127 rounds the division to the nearest value. Black at alpha 128 gives (0 + 32385 + 127)
// / 255 = 127; alpha 255 returns the colour unchanged and alpha 0 gives 255.
BYTE overWhite(BYTE colour, BYTE alpha) {
    return static_cast<BYTE>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The header and, after it, the colours laid over white.
LocalBlock makeHeader(UINT width, UINT height, Resolution dpi, std::size_t imageSize,
                      WORD bitCount, const std::vector<WICColor>& colours) {
    LocalBlock block = allocateLocal(sizeof(BITMAPINFOHEADER) + colours.size() * sizeof(RGBQUAD));
    const LockedBlock locked(block.get());
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(locked.bytes());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(width);
    header->biHeight = static_cast<LONG>(height); // positive: bottom-up
    header->biPlanes = 1;
    header->biBitCount = bitCount;
    header->biClrUsed = static_cast<DWORD>(colours.size());
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    // WICColor is 0xAARRGGBB and RGBQUAD starts with blue: 0x80FF0000, half-transparent red, is
    // stored as 127, 127, 255.
    for (const WICColor argb : colours) {
        const auto alpha = static_cast<BYTE>(argb >> 24);
        *table++ = RGBQUAD{overWhite(static_cast<BYTE>(argb), alpha),
                           overWhite(static_cast<BYTE>(argb >> 8), alpha),
                           overWhite(static_cast<BYTE>(argb >> 16), alpha), 0};
    }
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageSize);
    header->biXPelsPerMeter = pelsPerMeter(dpi.x);
    header->biYPelsPerMeter = pelsPerMeter(dpi.y);
    return block;
}

// Where stored pixel (x, y) shows: x' = right.x * x + down.x * y + c and
// y' = right.y * x + down.y * y + f, where c and f bring a negative term back
// into the picture.
struct Turn {
    int rightX, downX, rightY, downY;
};
// Indexed by orientation - 1; a number outside 1 to 8 takes the first entry, which leaves pixels
// where they are.
constexpr Turn kTurns[] = {
    {1, 0, 0, 1},   // 1
    {-1, 0, 0, 1},  // 2
    {-1, 0, 0, -1}, // 3
    {1, 0, 0, -1},  // 4
    {0, 1, 1, 0},   // 5
    {0, -1, 1, 0},  // 6
    {0, -1, -1, 0}, // 7
    {0, 1, -1, 0},  // 8
};

void composeRow(const BYTE* bgra, BYTE* bgr, UINT width) {
    for (UINT x = 0; x < width; ++x, bgra += kBgraBytes, bgr += kBgrBytes) {
        for (UINT channel = 0; channel < kBgrBytes; ++channel) {
            bgr[channel] = overWhite(bgra[channel], bgra[3]);
        }
    }
}

// The source's rows, a band at a time, each handed to putRow(row, y) top row first.
template <class PutRow>
void renderRows(IWICBitmapSource* source, UINT width, UINT height, UINT bandStride,
                const Progress& progress, PutRow putRow) {
    std::vector<BYTE> band(blockSize(ULONGLONG{bandStride} * kRowsPerStep));
    for (UINT top = 0; top < height;) {
        // The last band may be shorter: a height of 40 is read as 16, 16 and 8 rows.
        const UINT rows = std::min(kRowsPerStep, height - top);
        const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width),
                           static_cast<INT>(rows)};
        throwIfFailed(source->CopyPixels(&rect, bandStride, bandStride * rows, band.data()),
                      SPI_OUT_OF_ORDER);
        for (UINT y = 0; y < rows; ++y) {
            putRow(band.data() + y * bandStride, top + y);
        }
        top += rows;
        progress.report(top, height);
    }
}

// The indexes as they are, bottom-up, beside their colours.
DibBlocks renderIndexed(const WicPicture& picture, const std::vector<WICColor>& colours,
                        const Progress& progress) {
    const UINT width = picture.width();
    const UINT height = picture.height();
    const auto bitCount = static_cast<WORD>(picture.bitsPerPixel());
    // Rows are padded to 32 bits: 10 pixels of 4 bits are 40 bits, and (40 + 31) / 32 * 4 = 8
    // bytes.
    const std::size_t stride = blockSize((ULONGLONG{width} * bitCount + 31) / 32 * 4);
    const std::size_t imageSize = blockSize(ULONGLONG{stride} * height);
    DibBlocks dib{makeHeader(width, height, picture.resolution(), imageSize, bitCount, colours),
                  allocateLocal(imageSize)};
    {
        const LockedBlock bits(dib.bits.get());
        renderRows(picture.frame(), width, height, static_cast<UINT>(stride), progress,
                   [&](const BYTE* row, UINT y) {
                       // Stored row 0 goes last in the block. The band was decoded with the DIB's
                       // own stride, so a row is copied whole, padding included.
                       std::memcpy(bits.bytes() + (height - 1 - y) * stride, row, stride);
                   });
    }
    return dib;
}

} // namespace

OrientedDib::OrientedDib(UINT storedWidth, UINT storedHeight, int orientation, Resolution dpi)
    : storedWidth_(storedWidth) {
    const bool sideways = turnsSideways(orientation);
    const UINT width = sideways ? storedHeight : storedWidth;
    const UINT height = sideways ? storedWidth : storedHeight;
    const std::size_t stride = blockSize((ULONGLONG{width} * kBgrBytes + 3) & ~3ULL);
    const std::size_t imageSize = blockSize(ULONGLONG{stride} * height);
    dib_.header =
        makeHeader(width, height, sideways ? Resolution{dpi.y, dpi.x} : dpi, imageSize, 24, {});
    dib_.bits = allocateLocal(imageSize);
    // Stays locked for as long as rows are put; release() unlocks it.
    bits_ = std::make_unique<LockedBlock>(dib_.bits.get());

    // The DIB's rows go bottom-up: shown pixel (x', y') is at
    // (height - 1 - y') * stride + 3 * x'.
    const Turn& turn = kTurns[orientation >= 1 && orientation <= 8 ? orientation - 1 : 0];
    const auto pitch = static_cast<std::ptrdiff_t>(stride);
    // These are c and f of the Turn formulas: a coordinate that runs backwards starts from the
    // last index of the stored side it follows.
    const std::ptrdiff_t lastColumn = turn.rightX < 0   ? storedWidth - 1
                                      : turn.downX < 0 ? storedHeight - 1
                                                       : 0;
    const std::ptrdiff_t lastRow = turn.rightY < 0  ? storedWidth - 1
                                   : turn.downY < 0 ? storedHeight - 1
                                                    : 0;
    // Example: a stored 3 x 2 picture with orientation 8 shows as 2 x 3 with a stride of 8.
    // lastRow is 2, so origin_ is 0, stepRight_ is 8 and stepDown_ is 3. Stored pixel (2, 1) lands
    // at 0 + 3 + 16 = 19, which is column 1 of the top shown row: (3 - 1 - 0) * 8 + 3.
    origin_ = (static_cast<std::ptrdiff_t>(height) - 1 - lastRow) * pitch + kBgrBytes * lastColumn;
    stepRight_ = kBgrBytes * turn.rightX - pitch * turn.rightY;
    stepDown_ = kBgrBytes * turn.downX - pitch * turn.downY;
}

void OrientedDib::putRow(UINT y, const BYTE* bgr) {
    BYTE* target = bits_->bytes() + origin_ + stepDown_ * static_cast<std::ptrdiff_t>(y);
    // True for orientations 1 and 4 alone, whose stored rows still run left to right.
    if (stepRight_ == kBgrBytes) {
        std::memcpy(target, bgr, std::size_t{storedWidth_} * kBgrBytes);
        return;
    }
    for (UINT x = 0; x < storedWidth_; ++x, bgr += kBgrBytes, target += stepRight_) {
        target[0] = bgr[0];
        target[1] = bgr[1];
        target[2] = bgr[2];
    }
}

DibBlocks OrientedDib::release() {
    // The rows are unlocked before the blocks change owner; putRow must not be called after this,
    // as bits_ is gone.
    bits_.reset();
    return std::move(dib_);
}

DibBlocks renderDib(const WicPicture& picture, const Progress& progress) {
    const UINT width = picture.width();
    const UINT height = picture.height();
    progress.report(0, height);
    // Indexes keep their depth where the picture is shown as it is stored.
    const std::vector<WICColor> colours =
        picture.orientation() == 1 ? picture.indexedColours() : std::vector<WICColor>{};
    // A turned picture comes here with no colours, because renderIndexed copies whole rows and
    // cannot move single indexes.
    if (!colours.empty()) {
        return renderIndexed(picture, colours, progress);
    }
    const TComPtr<IWICFormatConverter> bgra = picture.toBgra();
    OrientedDib dib(width, height, picture.orientation(), picture.resolution());
    std::vector<BYTE> bgr(blockSize(ULONGLONG{width} * kBgrBytes));
    // width * kBgraBytes cannot wrap: the size check on bgr has already held width to 715827882,
    // and four times that still fits a UINT.
    renderRows(bgra.Get(), width, height, width * kBgraBytes, progress,
               [&](const BYTE* row, UINT y) {
                   composeRow(row, bgr.data(), width);
                   dib.putRow(y, bgr.data());
               });
    return dib.release();
}
