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

bool PreviewTaken(TSpiPicture& preview, int result, int described, const TSpi::PictureInfo& whole,
                  int cellWidth, int cellHeight) {
    // Rows that skip pixels (RLE) are left to the whole decode, which copes with them.
    if (result == SPI_SUCCESS && described == SPI_SUCCESS && preview.SetsEveryPixel() &&
        PreviewServes(preview.Layout().Width, preview.Layout().Height, whole.width, whole.height,
                      cellWidth, cellHeight))
        return true;
    preview.Release();
    return false;
}
