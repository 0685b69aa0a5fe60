/*
 * Opens the first frame of a picture through WIC and answers for its size, pixel format,
 * resolution, colours and pixels. The constructor works in a fixed order: stream, signature, TIFF
 * orientation, decoder, frame. The two steps that read ahead rewind the stream, so the decoder
 * starts at the picture's first byte. A failure while opening throws SpiError, whereas a failed
 * resolution or palette query only yields zeros or an empty table.
 */
#include "WicPicture.h"
#include "ExifOrientation.h"
#include "Formats.h"
#include "SpiError.h"

#include <cmath>
#include <cstring>

namespace {

TComPtr<IWICImagingFactory> createFactory() {
    TComPtr<IWICImagingFactory> factory;
    // apartment_ is declared ahead of factory_ in the class, so it is constructed before this call
    // needs COM.
    throwIfFailed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, factory.OutVoid()),
                  SPI_OTHER_ERROR);
    return factory;
}

void rewind(IStream* stream) {
    const LARGE_INTEGER start{};
    throwIfFailed(stream->Seek(start, STREAM_SEEK_SET, nullptr), SPI_FILE_READ_ERROR);
}

// Decides by the signature, as IsSupported does, and leaves the stream where
// it was; whether the picture is a TIFF.
bool requireKnownSignature(IStream* stream) {
    unsigned char head[kSignatureBytes] = {};
    ULONG read = 0;
    // A short picture fills only part of head; read carries the real count, so the zeros behind it
    // are not taken for file bytes.
    throwIfFailed(stream->Read(head, sizeof head, &read), SPI_FILE_READ_ERROR);
    rewind(stream);
    if (!hasKnownSignature(head, read)) {
        throw SpiError(SPI_NOT_SUPPORT);
    }
    // TIFF's two byte orders, each with the number 42 ('*') after the letters. memcmp is needed
    // because the signatures contain a zero byte, where a string comparison would stop.
    return read >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0);
}

// The Orientation tag of a TIFF file, read through the stream, which is then rewound.
int tiffOrientationOf(IStream* stream) {
    // Gives the tag reader random access to the stream, with offsets counted from the picture's
    // start. A failed seek or a short read answers false, so a partly filled buffer does not pass
    // for data.
    const int orientation = tiffOrientation([stream](std::uint32_t offset, std::size_t size,
                                                     unsigned char* into) {
        LARGE_INTEGER at{};
        at.QuadPart = offset;
        ULONG read = 0;
        return SUCCEEDED(stream->Seek(at, STREAM_SEEK_SET, nullptr)) &&
               SUCCEEDED(stream->Read(into, static_cast<ULONG>(size), &read)) && read == size;
    });
    rewind(stream);
    return orientation;
}

double knownDpi(double dpi) {
    // NaN, infinities, zero and negative values all become 0, the mark for an unknown resolution.
    return std::isfinite(dpi) && dpi > 0 ? dpi : 0;
}

} // namespace

WicPicture::WicPicture(const PictureSource& source) : factory_(createFactory()) {
    const TComPtr<IWICStream> stream = openPictureStream(factory_.Get(), source);
    // Has to come before the decoder is created, because both move the position of the same
    // stream.
    if (requireKnownSignature(stream.Get())) {
        orientation_ = tiffOrientationOf(stream.Get());
    }
    // A known signature makes any failure from here on broken data.
    throwIfFailed(factory_->CreateDecoderFromStream(stream.Get(), nullptr,
                                                    WICDecodeMetadataCacheOnDemand, decoder_.Out()),
                  SPI_OUT_OF_ORDER);
    throwIfFailed(decoder_->GetFrame(0, frame_.Out()), SPI_OUT_OF_ORDER);
    throwIfFailed(frame_->GetSize(&width_, &height_), SPI_OUT_OF_ORDER);
    if (width_ == 0 || height_ == 0) {
        throw SpiError(SPI_OUT_OF_ORDER);
    }
}

UINT WicPicture::bitsPerPixel() const {
    WICPixelFormatGUID format{};
    throwIfFailed(frame_->GetPixelFormat(&format), SPI_OUT_OF_ORDER);
    TComPtr<IWICComponentInfo> component;
    // A pixel format's GUID also identifies a WIC component, and that component's information
    // holds the bit depth.
    throwIfFailed(factory_->CreateComponentInfo(format, component.Out()), SPI_NOT_SUPPORT);
    TComPtr<IWICPixelFormatInfo> pixelFormat;
    throwIfFailed(component->QueryInterface(IID_IWICPixelFormatInfo, pixelFormat.OutVoid()),
                  SPI_NOT_SUPPORT);
    UINT bits = 0;
    throwIfFailed(pixelFormat->GetBitsPerPixel(&bits), SPI_NOT_SUPPORT);
    return bits;
}

Resolution WicPicture::resolution() const {
    double x = 0;
    double y = 0;
    if (FAILED(frame_->GetResolution(&x, &y))) {
        return {0, 0};
    }
    return {knownDpi(x), knownDpi(y)};
}

std::vector<WICColor> WicPicture::indexedColours() const {
    WICPixelFormatGUID format{};
    if (FAILED(frame_->GetPixelFormat(&format)) ||
        (format != GUID_WICPixelFormat1bppIndexed && format != GUID_WICPixelFormat4bppIndexed &&
         format != GUID_WICPixelFormat8bppIndexed)) {
        return {};
    }
    TComPtr<IWICPalette> palette;
    UINT count = 0;
    // The conditions run left to right, each relying on the one before. A palette with more
    // entries than the pixels can index is refused: 4 bits allow at most 16 colours.
    if (FAILED(factory_->CreatePalette(palette.Out())) || FAILED(frame_->CopyPalette(palette.Get())) ||
        FAILED(palette->GetColorCount(&count)) || count == 0 || count > (1u << bitsPerPixel())) {
        return {};
    }
    std::vector<WICColor> colours(count);
    UINT copied = 0;
    // A partial copy counts as a failure, since the remaining entries would be zeros rather than
    // colours of the picture.
    if (FAILED(palette->GetColors(count, colours.data(), &copied)) || copied != count) {
        return {};
    }
    return colours;
}

TComPtr<IWICFormatConverter> WicPicture::toBgra() const {
    TComPtr<IWICFormatConverter> converter;
    throwIfFailed(factory_->CreateFormatConverter(converter.Out()), SPI_OTHER_ERROR);
    // A pixel format WIC decodes but cannot convert is one this plug-in does not read.
    throwIfFailed(converter->Initialize(frame_.Get(), GUID_WICPixelFormat32bppBGRA,
                                        WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom),
                  SPI_NOT_SUPPORT);
    return converter;
}
