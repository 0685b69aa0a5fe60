#pragma once

#include "ComApartment.h"
#include "comobj/ComPtr.h"
#include "PictureSource.h"

#include <wincodec.h>

#include <vector>

// Dots per inch; 0 where the picture does not say.
struct Resolution {
    double x;
    double y;
};

// The first frame of a picture this plug-in reads, opened through WIC. Opening
// reads what the decoder needs to know the frame; pixels wait for toBgra.
class WicPicture {
public:
    explicit WicPicture(const PictureSource& source);

    // As stored, before the orientation turns it.
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    // Exif's orientation (1 to 8) of a TIFF; 1 for the other formats.
    int orientation() const { return orientation_; }
    // Of the frame's own pixel format, as the decoder delivers it.
    UINT bitsPerPixel() const;
    Resolution resolution() const;
    // The frame as 32-bit BGRA with straight alpha, which WIC reaches from
    // every source format (it cannot go straight to 24-bit from all of them).
    TComPtr<IWICFormatConverter> toBgra() const;
    // The frame's colours when its pixels index them in 1, 4 or 8 bits, the
    // depths a DIB keeps with a colour table; empty for any other format.
    std::vector<WICColor> indexedColours() const;
    // The frame's own pixels, indexes included.
    IWICBitmapSource* frame() const { return frame_.Get(); }

private:
    // First in, last out: COM outlives every pointer below.
    ComApartment apartment_;
    TComPtr<IWICImagingFactory> factory_;
    TComPtr<IWICBitmapDecoder> decoder_;
    TComPtr<IWICBitmapFrameDecode> frame_;
    UINT width_ = 0;
    UINT height_ = 0;
    int orientation_ = 1;
};
