#include "SpiPreview.h"
#include <algorithm>
#include <cmath>

namespace {
// A scaled decode rounds each side on its own.
bool SameProportions(double previewWidth, double previewHeight, double wholeWidth,
                     double wholeHeight) {
    const bool wide = wholeWidth >= wholeHeight;
    const double expected =
        wide ? previewWidth * wholeHeight / wholeWidth : previewHeight * wholeWidth / wholeHeight;
    const double seen = wide ? previewHeight : previewWidth;
    return std::fabs(seen - expected) <= 1.0 + expected / 100;
}
} // namespace

bool PreviewServes(long previewWidth, long previewHeight, long wholeWidth, long wholeHeight,
                   int cellWidth, int cellHeight) {
    if (previewWidth <= 0 || previewHeight <= 0 || wholeWidth <= 0 || wholeHeight <= 0)
        return false;
    // The thumbnail's size: the whole picture, shrunk to the cell when larger.
    const double shrink =
        std::min({1.0, double(cellWidth) / wholeWidth, double(cellHeight) / wholeHeight});
    const double thumbnailWidth = std::floor(wholeWidth * shrink);
    const double thumbnailHeight = std::floor(wholeHeight * shrink);
    return previewWidth >= thumbnailWidth && previewHeight >= thumbnailHeight &&
           SameProportions(previewWidth, previewHeight, wholeWidth, wholeHeight);
}

bool DecodePreview(TSpi& spi, const std::wstring& fileName, int cellWidth, int cellHeight,
                   TSpiPicture& preview, TSpi::PictureInfo& whole) {
    if (spi.Preview(fileName, preview) != SPI_SUCCESS)
        return false;
    TSpi::PictureInfo described{};
    // Rows that skip pixels (RLE) are left to the whole decode, which copes with them.
    if (preview.SetsEveryPixel() && spi.GetPictureInfo(fileName, &described) == SPI_SUCCESS &&
        PreviewServes(preview.Layout().Width, preview.Layout().Height, described.width,
                      described.height, cellWidth, cellHeight)) {
        whole = described;
        return true;
    }
    preview.Release();
    return false;
}
