/*
 * Reads a picture either into the caller's bitmap or, for a thumbnail, into decoded_; size and
 * drawing then come from whichever of the two holds it. A thumbnail tries the plug-in's preview
 * first and decodes the whole picture only when there is none to use.
 */
#include "FilePicture.h"
#include "SpiPreview.h"
#include "graphics/Bitmap.h"

void TFilePicture::LoadFromFile(const std::wstring& path) {
    bitmap_.LoadFromFile(path);
    // Let go only after the load, so a load that raises leaves decoded_ and the sizes as they
    // were.
    decoded_.Release();
    wholeWidth_ = wholeHeight_ = 0;
}

int TFilePicture::Decode(TSpi& spi, const std::wstring& path) {
    wholeWidth_ = wholeHeight_ = 0;
    if (use_ == TUse::Bitmap)
        return spi.GetBitmap(&bitmap_, path, &bitCount_);
    TSpi::PictureInfo whole{};
    if (DecodePreview(spi, path, cellWidth_, cellHeight_, decoded_, whole)) {
        wholeWidth_ = whole.width;
        wholeHeight_ = whole.height;
        bitCount_ = whole.colorDepth;
        return SPI_SUCCESS;
    }
    // No preview and no fault means only that the whole picture must be decoded; after a fault
    // that is not tried.
    if (spi.LastFault() != TSpiFault::None)
        return spi.LastFault() == TSpiFault::Abandoned ? SPI_ABORT : SPI_OTHER_ERROR;
    return DecodeInPlace(spi, path);
}

int TFilePicture::DecodeInPlace(TSpi& spi, const std::wstring& path) {
    const int result = spi.Decode(path, decoded_);
    if (result != SPI_SUCCESS)
        return result;
    bitCount_ = decoded_.Layout().BitCount;
    // Rows that set every pixel, halftoned into a thumbnail, give exactly what
    // their copy in a 24-bit bitmap gives; pixels that RLE data skips the copy
    // shows black, and the cell would show as it was.
    if (decoded_.SetsEveryPixel())
        return SPI_SUCCESS;
    // The copy reads decoded_, so the release comes after it; from then on size and drawing come
    // from the bitmap.
    const bool copied = decoded_.CopyTo(bitmap_);
    decoded_.Release();
    return copied ? SPI_SUCCESS : SPI_OUT_OF_ORDER;
}

int TFilePicture::Width() const {
    // A 96-wide preview of a 4000-wide picture still answers 4000.
    if (wholeWidth_ > 0)
        return static_cast<int>(wholeWidth_);
    return decoded_.Held() ? decoded_.Layout().Width : bitmap_.Width();
}

int TFilePicture::Height() const {
    if (wholeHeight_ > 0)
        return static_cast<int>(wholeHeight_);
    return decoded_.Held() ? decoded_.Layout().Height : bitmap_.Height();
}

void TFilePicture::StretchDraw(TCanvas& canvas, const TRect& rect) {
    if (decoded_.Held())
        canvas.StretchDraw(rect, decoded_.Info(), decoded_.Pixels(), decoded_.Layout().Width,
                           decoded_.Layout().Height);
    else
        canvas.StretchDraw(rect, bitmap_);
}
