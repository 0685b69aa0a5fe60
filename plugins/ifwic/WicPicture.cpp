#include "WicPicture.h"
#include "Formats.h"
#include "SpiError.h"

#include <cmath>

namespace {

ComPtr<IWICImagingFactory> createFactory() {
    ComPtr<IWICImagingFactory> factory;
    throwIfFailed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())),
                  SPI_OTHER_ERROR);
    return factory;
}

// Decides by the signature, as IsSupported does, and leaves the stream where it was.
void requireKnownSignature(IStream* stream) {
    unsigned char head[kSignatureBytes] = {};
    ULONG read = 0;
    throwIfFailed(stream->Read(head, sizeof head, &read), SPI_FILE_READ_ERROR);
    const LARGE_INTEGER start{};
    throwIfFailed(stream->Seek(start, STREAM_SEEK_SET, nullptr), SPI_FILE_READ_ERROR);
    if (!hasKnownSignature(head, read)) {
        throw SpiError(SPI_NOT_SUPPORT);
    }
}

double knownDpi(double dpi) {
    return std::isfinite(dpi) && dpi > 0 ? dpi : 0;
}

} // namespace

WicPicture::WicPicture(const PictureSource& source) : factory_(createFactory()) {
    const ComPtr<IWICStream> stream = openPictureStream(factory_.get(), source);
    requireKnownSignature(stream.get());
    // A known signature makes any failure from here on broken data.
    throwIfFailed(factory_->CreateDecoderFromStream(stream.get(), nullptr,
                                                    WICDecodeMetadataCacheOnDemand, decoder_.put()),
                  SPI_OUT_OF_ORDER);
    throwIfFailed(decoder_->GetFrame(0, frame_.put()), SPI_OUT_OF_ORDER);
    throwIfFailed(frame_->GetSize(&width_, &height_), SPI_OUT_OF_ORDER);
    if (width_ == 0 || height_ == 0) {
        throw SpiError(SPI_OUT_OF_ORDER);
    }
}

UINT WicPicture::bitsPerPixel() const {
    WICPixelFormatGUID format{};
    throwIfFailed(frame_->GetPixelFormat(&format), SPI_OUT_OF_ORDER);
    ComPtr<IWICComponentInfo> component;
    throwIfFailed(factory_->CreateComponentInfo(format, component.put()), SPI_NOT_SUPPORT);
    ComPtr<IWICPixelFormatInfo> pixelFormat;
    throwIfFailed(component->QueryInterface(IID_IWICPixelFormatInfo,
                                            reinterpret_cast<void**>(pixelFormat.put())),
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

ComPtr<IWICFormatConverter> WicPicture::toBgra() const {
    ComPtr<IWICFormatConverter> converter;
    throwIfFailed(factory_->CreateFormatConverter(converter.put()), SPI_OTHER_ERROR);
    // A pixel format WIC decodes but cannot convert is one this plug-in does not read.
    throwIfFailed(converter->Initialize(frame_.get(), GUID_WICPixelFormat32bppBGRA,
                                        WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom),
                  SPI_NOT_SUPPORT);
    return converter;
}
