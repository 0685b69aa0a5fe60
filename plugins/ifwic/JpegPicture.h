#pragma once

#include "Dib.h"
#include "JpegDecode.h"
#include "PictureBytes.h"
#include "Progress.h"
#include "WicPicture.h"

// A JPEG file read with libjpeg-turbo: opening reads its bytes, its frame
// header and its Exif orientation; pixels wait for render.
class JpegPicture {
public:
    // Throws SpiError(SPI_OUT_OF_ORDER) for a file libjpeg cannot read.
    explicit JpegPicture(const PictureSource& source);

    // As stored, before the orientation turns it.
    UINT width() const { return facts_.width; }
    UINT height() const { return facts_.height; }
    int orientation() const { return orientation_; }
    UINT bitsPerPixel() const { return 8 * static_cast<UINT>(facts_.components); }
    Resolution resolution() const;

    // Decoded at eighths / 8 of its size (1 to 8), turned.
    DibBlocks render(unsigned eighths, const Progress& progress) const;
    // The least eighths at which both sides are still twice those of the
    // picture's thumbnail in a listing's cell, from which the thumbnail comes
    // out as from the whole picture.
    unsigned previewEighths() const;

private:
    PictureBytes bytes_;
    JpegFacts facts_{};
    int orientation_ = 1;
};
