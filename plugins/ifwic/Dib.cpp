#include "Dib.h"
#include "LockedBlock.h"
#include "SpiError.h"

#include <algorithm>
#include <cmath>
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

LocalBlock makeHeader(const WicPicture& picture, std::size_t imageSize) {
    LocalBlock block = allocateLocal(sizeof(BITMAPINFOHEADER));
    const LockedBlock locked(block.get());
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(locked.bytes());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(picture.width());
    header->biHeight = static_cast<LONG>(picture.height()); // positive: bottom-up
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageSize);
    const Resolution dpi = picture.resolution();
    header->biXPelsPerMeter = pelsPerMeter(dpi.x);
    header->biYPelsPerMeter = pelsPerMeter(dpi.y);
    return block;
}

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

void renderRows(IWICBitmapSource* bgra, UINT width, UINT height, std::size_t dibStride, BYTE* bits,
                const Progress& progress) {
    const UINT bandStride = width * kBgraBytes;
    std::vector<BYTE> band(blockSize(ULONGLONG{bandStride} * kRowsPerStep));
    for (UINT top = 0; top < height;) {
        const UINT rows = std::min(kRowsPerStep, height - top);
        const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width),
                           static_cast<INT>(rows)};
        throwIfFailed(bgra->CopyPixels(&rect, bandStride, bandStride * rows, band.data()),
                      SPI_OUT_OF_ORDER);
        for (UINT row = 0; row < rows; ++row) {
            BYTE* target = bits + (height - 1 - (top + row)) * dibStride;
            composeRow(band.data() + row * bandStride, target, width);
        }
        top += rows;
        progress.report(top, height);
    }
}

} // namespace

DibBlocks renderDib(const WicPicture& picture, const Progress& progress) {
    const UINT width = picture.width();
    const UINT height = picture.height();
    const std::size_t stride = blockSize((ULONGLONG{width} * kBgrBytes + 3) & ~3ULL);
    const std::size_t imageSize = blockSize(ULONGLONG{stride} * height);
    progress.report(0, height);
    const TComPtr<IWICFormatConverter> bgra = picture.toBgra();
    DibBlocks dib{makeHeader(picture, imageSize), allocateLocal(imageSize)};
    {
        const LockedBlock bits(dib.bits.get());
        renderRows(bgra.Get(), width, height, stride, bits.bytes(), progress);
    }
    return dib;
}
