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

std::size_t blockSize(ULONGLONG bytes) {
    if (bytes > kLargestBlock) {
        throw SpiError(SPI_NO_MEMORY);
    }
    return static_cast<std::size_t>(bytes);
}

LONG pelsPerMeter(double dpi) {
    return static_cast<LONG>(std::lround(dpi / 0.0254));
}

LocalBlock makeHeader(UINT width, UINT height, Resolution dpi, std::size_t imageSize) {
    LocalBlock block = allocateLocal(sizeof(BITMAPINFOHEADER));
    const LockedBlock locked(block.get());
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(locked.bytes());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(width);
    header->biHeight = static_cast<LONG>(height); // positive: bottom-up
    header->biPlanes = 1;
    header->biBitCount = 24;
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

BYTE overWhite(BYTE colour, BYTE alpha) {
    return static_cast<BYTE>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

void composeRow(const BYTE* bgra, BYTE* bgr, UINT width) {
    for (UINT x = 0; x < width; ++x, bgra += kBgraBytes, bgr += kBgrBytes) {
        for (UINT channel = 0; channel < kBgrBytes; ++channel) {
            bgr[channel] = overWhite(bgra[channel], bgra[3]);
        }
    }
}

void renderRows(IWICBitmapSource* bgra, UINT width, UINT height, OrientedDib& dib,
                const Progress& progress) {
    const UINT bandStride = width * kBgraBytes;
    std::vector<BYTE> band(blockSize(ULONGLONG{bandStride} * kRowsPerStep));
    std::vector<BYTE> row(blockSize(ULONGLONG{width} * kBgrBytes));
    for (UINT top = 0; top < height;) {
        const UINT rows = std::min(kRowsPerStep, height - top);
        const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width),
                           static_cast<INT>(rows)};
        throwIfFailed(bgra->CopyPixels(&rect, bandStride, bandStride * rows, band.data()),
                      SPI_OUT_OF_ORDER);
        for (UINT y = 0; y < rows; ++y) {
            composeRow(band.data() + y * bandStride, row.data(), width);
            dib.putRow(top + y, row.data());
        }
        top += rows;
        progress.report(top, height);
    }
}

} // namespace

OrientedDib::OrientedDib(UINT storedWidth, UINT storedHeight, int orientation, Resolution dpi)
    : storedWidth_(storedWidth) {
    const bool sideways = turnsSideways(orientation);
    const UINT width = sideways ? storedHeight : storedWidth;
    const UINT height = sideways ? storedWidth : storedHeight;
    const std::size_t stride = blockSize((ULONGLONG{width} * kBgrBytes + 3) & ~3ULL);
    const std::size_t imageSize = blockSize(ULONGLONG{stride} * height);
    dib_.header = makeHeader(width, height, sideways ? Resolution{dpi.y, dpi.x} : dpi, imageSize);
    dib_.bits = allocateLocal(imageSize);
    bits_ = std::make_unique<LockedBlock>(dib_.bits.get());

    // The DIB's rows go bottom-up: shown pixel (x', y') is at
    // (height - 1 - y') * stride + 3 * x'.
    const Turn& turn = kTurns[orientation >= 1 && orientation <= 8 ? orientation - 1 : 0];
    const auto pitch = static_cast<std::ptrdiff_t>(stride);
    const std::ptrdiff_t lastColumn = turn.rightX < 0   ? storedWidth - 1
                                      : turn.downX < 0 ? storedHeight - 1
                                                       : 0;
    const std::ptrdiff_t lastRow = turn.rightY < 0  ? storedWidth - 1
                                   : turn.downY < 0 ? storedHeight - 1
                                                    : 0;
    origin_ = (static_cast<std::ptrdiff_t>(height) - 1 - lastRow) * pitch + kBgrBytes * lastColumn;
    stepRight_ = kBgrBytes * turn.rightX - pitch * turn.rightY;
    stepDown_ = kBgrBytes * turn.downX - pitch * turn.downY;
}

void OrientedDib::putRow(UINT y, const BYTE* bgr) {
    BYTE* target = bits_->bytes() + origin_ + stepDown_ * static_cast<std::ptrdiff_t>(y);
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
    bits_.reset();
    return std::move(dib_);
}

DibBlocks renderDib(const WicPicture& picture, const Progress& progress) {
    const UINT width = picture.width();
    const UINT height = picture.height();
    progress.report(0, height);
    const TComPtr<IWICFormatConverter> bgra = picture.toBgra();
    OrientedDib dib(width, height, picture.orientation(), picture.resolution());
    renderRows(bgra.Get(), width, height, dib, progress);
    return dib.release();
}
