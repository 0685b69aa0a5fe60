/*
 * Encodes pictures into a file held in memory through WIC and returns its bytes. writeWithWic sets
 * up factory, stream and encoder, has writeFrame add each picture, commits the encoder and reads
 * the stream back. Calls that return an HRESULT go through check, which turns a failure into
 * std::runtime_error. COM has to be initialised on the calling thread beforehand, since creating
 * the factory fails without it.
 */
#include "WicWriter.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// unique_ptr does not call its deleter on null, so Release needs no null test.
template <class T> struct Released {
    void operator()(T* object) const { object->Release(); }
};
template <class T> using Com = std::unique_ptr<T, Released<T>>;

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        throw std::runtime_error(std::string(what) + " failed: 0x" + std::to_string(hr));
    }
}

// Make stores a new interface pointer, whose reference Com takes over without an AddRef. The check
// comes first, so a failed call throws before anything is owned.
template <class T, class Make> Com<T> made(Make make, const char* what) {
    T* object = nullptr;
    check(make(&object), what);
    return Com<T>(object);
}

// Packs as 0xAARRGGBB: r 1, g 2, b 3, a 255 give 0xFF010203.
WICColor argbOf(const Rgba& pixel) {
    return (WICColor{pixel.a} << 24) | (WICColor{pixel.r} << 16) | (WICColor{pixel.g} << 8) |
           pixel.b;
}

// Keeps the distinct colours in order of first appearance; a colour's position is the index
// pixelsOf writes. Pixels that differ in alpha alone get two entries.
std::vector<WICColor> paletteOf(const TestPicture& picture) {
    std::vector<WICColor> palette;
    for (const Rgba& pixel : picture.pixels) {
        if (std::find(palette.begin(), palette.end(), argbOf(pixel)) == palette.end()) {
            palette.push_back(argbOf(pixel));
        }
    }
    return palette;
}

UINT bytesPerPixel(REFGUID format) {
    if (format == GUID_WICPixelFormat24bppBGR) {
        return 3;
    }
    if (format == GUID_WICPixelFormat32bppBGRA) {
        return 4;
    }
    if (format == GUID_WICPixelFormat8bppGray || format == GUID_WICPixelFormat8bppIndexed) {
        return 1;
    }
    throw std::invalid_argument("the writer does not take that pixel format");
}

// Packs the rows top down without padding, in WIC's byte order of blue first. The palette is
// searched for indexed pixels only and has to come from the same picture, so that each colour is
// found.
std::vector<BYTE> pixelsOf(const TestPicture& picture, REFGUID format,
                           const std::vector<WICColor>& palette) {
    std::vector<BYTE> bytes;
    for (const Rgba& pixel : picture.pixels) {
        if (format == GUID_WICPixelFormat8bppIndexed) {
            bytes.push_back(static_cast<BYTE>(
                std::find(palette.begin(), palette.end(), argbOf(pixel)) - palette.begin()));
        } else if (format == GUID_WICPixelFormat8bppGray) {
            bytes.push_back(pixel.r);
        } else {
            bytes.insert(bytes.end(), {pixel.b, pixel.g, pixel.r});
            if (format == GUID_WICPixelFormat32bppBGRA) {
                bytes.push_back(pixel.a);
            }
        }
    }
    return bytes;
}

// Takes the colours by value because InitializeCustom wants a pointer to non-const.
void setPalette(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame,
                std::vector<WICColor> colours) {
    auto palette = made<IWICPalette>(
        [&](IWICPalette** made) { return factory->CreatePalette(made); }, "CreatePalette");
    check(palette->InitializeCustom(colours.data(), static_cast<UINT>(colours.size())),
          "InitializeCustom");
    check(frame->SetPalette(palette.get()), "SetPalette");
}

void writeFrame(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, REFGUID pixelFormat,
                const TestPicture& picture) {
    IPropertyBag2* options = nullptr;
    auto frame = made<IWICBitmapFrameEncode>(
        [&](IWICBitmapFrameEncode** made) { return encoder->CreateNewFrame(made, &options); },
        "CreateNewFrame");
    const Com<IPropertyBag2> heldOptions(options);
    check(frame->Initialize(options), "frame Initialize");
    check(frame->SetSize(picture.width, picture.height), "SetSize");
    // SetPixelFormat overwrites its argument with the format the encoder will really use. Bytes
    // packed for the requested one would then be misread, hence the copy and the comparison.
    WICPixelFormatGUID format = pixelFormat;
    check(frame->SetPixelFormat(&format), "SetPixelFormat");
    if (format != pixelFormat) {
        throw std::runtime_error("the encoder wants another pixel format");
    }
    const std::vector<WICColor> palette = paletteOf(picture);
    if (pixelFormat == GUID_WICPixelFormat8bppIndexed) {
        setPalette(factory, frame.get(), palette);
    }
    std::vector<BYTE> pixels = pixelsOf(picture, pixelFormat, palette);
    // Rows follow each other directly: 7 pixels of 24 bits take 21 bytes.
    const UINT stride = picture.width * bytesPerPixel(pixelFormat);
    check(
        frame->WritePixels(picture.height, stride, static_cast<UINT>(pixels.size()), pixels.data()),
        "WritePixels");
    // A frame has to be committed before the next is created and before the encoder's own commit.
    check(frame->Commit(), "frame Commit");
}

std::vector<BYTE> contentsOf(IStream* stream) {
    STATSTG status{};
    // STATFLAG_NONAME leaves out the name, which would otherwise have to be freed here.
    check(stream->Stat(&status, STATFLAG_NONAME), "Stat");
    std::vector<BYTE> bytes(static_cast<std::size_t>(status.cbSize.QuadPart));
    const LARGE_INTEGER start{};
    // Encoding moved the stream's position, and Read starts from it, so go back to the beginning.
    check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "Seek");
    ULONG read = 0;
    check(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), "Read");
    bytes.resize(read);
    return bytes;
}

} // namespace

std::vector<BYTE> writeWithWic(REFGUID container, REFGUID pixelFormat,
                               const std::vector<TestPicture>& frames) {
    auto factory = made<IWICImagingFactory>(
        [](IWICImagingFactory** made) {
            return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, reinterpret_cast<void**>(made));
        },
        "CoCreateInstance(WICImagingFactory)");
    // TRUE ties the memory block to the stream, which frees it on its last release. The encoder is
    // declared later and so is released before the stream it writes to.
    auto stream =
        made<IStream>([](IStream** made) { return CreateStreamOnHGlobal(nullptr, TRUE, made); },
                      "CreateStreamOnHGlobal");
    auto encoder = made<IWICBitmapEncoder>(
        [&](IWICBitmapEncoder** made) { return factory->CreateEncoder(container, nullptr, made); },
        "CreateEncoder");
    check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "encoder Initialize");
    for (const TestPicture& picture : frames) {
        writeFrame(factory.get(), encoder.get(), pixelFormat, picture);
    }
    check(encoder->Commit(), "encoder Commit");
    return contentsOf(stream.get());
}
