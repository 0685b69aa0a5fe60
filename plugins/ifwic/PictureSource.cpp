/*
 * Turns the host's description of a picture into a WIC stream that starts at the picture's first
 * byte. openPictureStream checks the source and then follows the input bits of its flag to the
 * file or the memory path. The same len field is an offset for a file and a byte count for memory.
 * Failures end the call with an SpiError, so a caller that gets a stream back need not test for
 * failure.
 */
#include "PictureSource.h"
#include "SpiError.h"

#include <string>

std::wstring wideFileName(LPCSTR name) {
    // With -1 as the input length the count includes the terminator, so "a.png" gives 6; 0 means
    // the conversion failed.
    const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (length <= 0) {
        throw SpiError(SPI_FILE_READ_ERROR);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
    // Takes off the converted terminator, so that size() is the name's length: 5 for "a.png".
    wide.pop_back();
    return wide;
}

namespace {

ULARGE_INTEGER streamSize(IStream* stream) {
    STATSTG status{};
    // STATFLAG_NONAME leaves out the stream's name, which would otherwise be allocated and have to
    // be freed here.
    throwIfFailed(stream->Stat(&status, STATFLAG_NONAME), SPI_FILE_READ_ERROR);
    return status.cbSize;
}

TComPtr<IWICStream> createStream(IWICImagingFactory* factory) {
    TComPtr<IWICStream> stream;
    throwIfFailed(factory->CreateStream(stream.Out()), SPI_OTHER_ERROR);
    return stream;
}

// Decoders seek relative to the stream's start, so a picture inside a larger
// file gets a stream of its own that begins where the picture does.
TComPtr<IWICStream> openFileRegion(IWICImagingFactory* factory, LPCSTR name, long offset) {
    TComPtr<IWICStream> file = createStream(factory);
    throwIfFailed(file->InitializeFromFilename(wideFileName(name).c_str(), GENERIC_READ),
                  SPI_FILE_READ_ERROR);
    if (offset == 0) {
        return file;
    }
    const ULARGE_INTEGER size = streamSize(file.Get());
    ULARGE_INTEGER start{};
    start.QuadPart = static_cast<ULONGLONG>(offset);
    // An offset equal to the size passes and gives an empty region. Refusing a larger one also
    // keeps the unsigned subtraction below from wrapping.
    if (start.QuadPart > size.QuadPart) {
        throw SpiError(SPI_FILE_READ_ERROR);
    }
    ULARGE_INTEGER rest{};
    // A picture at offset 200 of a 1000-byte file gets a region of 800 bytes.
    rest.QuadPart = size.QuadPart - start.QuadPart;
    TComPtr<IWICStream> region = createStream(factory);
    throwIfFailed(region->InitializeFromIStreamRegion(file.Get(), start, rest),
                  SPI_FILE_READ_ERROR);
    return region;
}

TComPtr<IWICStream> openMemory(IWICImagingFactory* factory, LPCSTR data, long size) {
    TComPtr<IWICStream> stream = createStream(factory);
    // WIC only reads through the stream, whatever its signature says.
    BYTE* bytes = reinterpret_cast<BYTE*>(const_cast<char*>(data));
    // The stream refers to the host's buffer without copying it, so the buffer must outlive the
    // stream.
    throwIfFailed(stream->InitializeFromMemory(bytes, static_cast<DWORD>(size)), SPI_MEMORY_ERROR);
    return stream;
}

} // namespace

TComPtr<IWICStream> openPictureStream(IWICImagingFactory* factory, const PictureSource& source) {
    // A negative len would become a huge offset or size in the unsigned casts of the two openers.
    if (!source.buf || source.len < 0) {
        throw SpiError(SPI_OTHER_ERROR);
    }
    switch (source.flag & SPI_INPUT_MASK) {
    case SPI_INPUT_FILE:
        return openFileRegion(factory, source.buf, source.len);
    case SPI_INPUT_MEMORY:
        return openMemory(factory, source.buf, source.len);
    default:
        throw SpiError(SPI_NO_FUNCTION);
    }
}
