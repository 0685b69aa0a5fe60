/*
 * Checks which files the plug-in's IsSupported accepts, in both ways it can be called. Each case's
 * bytes are written to a temporary file; supportedByHead passes a buffer with the start of the
 * contents, supportedByHandle an open file. Both must agree with the expected answer, and the
 * handle's position must be left alone. A last test pairs contents with misleading file names.
 */
#include "PngWriter.h"
#include "Samples.h"
#include "SpiPlugin.h"
#include "TempFile.h"
#include "WicWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Bytes = std::vector<BYTE>;

constexpr std::size_t kHeadSize = 2048;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// As the host calls it: the file's first 2 KB, zero-filled past its end.
bool supportedByHead(const TempFile& file, const Bytes& contents) {
    // The buffer has its full size even for an empty file, which is then passed as 2048 zero
    // bytes. Longer contents are cut to fit.
    Bytes head(kHeadSize, 0);
    std::copy_n(contents.begin(), std::min(contents.size(), kHeadSize), head.begin());
    return SpiPlugin::loaded().isSupported(file.path().c_str(),
                                           reinterpret_cast<DWORD_PTR>(head.data())) != 0;
}

// Lets unique_ptr close a HANDLE, which is a void pointer.
struct FileHandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, FileHandleCloser>;

FileHandle openForReading(const TempFile& file) {
    FileHandle handle(CreateFileA(file.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE) {
        // INVALID_HANDLE_VALUE is not null, so without the release the deleter would call
        // CloseHandle on it during the throw.
        handle.release();
        throw std::runtime_error("cannot open " + file.path());
    }
    return handle;
}

LONGLONG filePointer(HANDLE file) {
    LARGE_INTEGER position{};
    // Moving by zero from the current position changes nothing and reports where the pointer
    // stands.
    SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT);
    return position.QuadPart;
}

// The form the interface also allows: an open file, here not at its start.
bool supportedByHandle(const TempFile& file) {
    const FileHandle handle = openForReading(file);
    LARGE_INTEGER somewhere{};
    // Position 3 lies inside the signatures, so a check that read on from there would miss them.
    // In the empty file it lies past the end, which Windows allows.
    somewhere.QuadPart = 3;
    SetFilePointerEx(handle.get(), somewhere, nullptr, FILE_BEGIN);
    const bool supported = SpiPlugin::loaded().isSupported(
                               file.path().c_str(), reinterpret_cast<DWORD_PTR>(handle.get())) != 0;
    // This is an EXPECT because the ASSERT macros can only be used in functions that return void.
    EXPECT_EQ(filePointer(handle.get()), 3) << "IsSupported moved the file pointer";
    return supported;
}

struct SignatureCase {
    const char* name;
    Bytes (*contents)();
    bool supported;
};

// Names the test instances and the case in failure messages.
void PrintTo(const SignatureCase& sample, std::ostream* out) {
    *out << sample.name;
}

// The short cases mark the limits. Six bytes of GIF87a or a bare TIFF header are enough, while
// text that begins with GIF or six of the eight PNG signature bytes are not. The Motorola header
// gives its length, 8, because it contains zero bytes at which a plain literal would end. BMP is a
// real picture that must still be refused.
const SignatureCase kSignatureCases[] = {
    {"png",
     [] {
         return writePng(colourful(), {PngColour::Rgb, 8});
     },
     true},
    {"jpeg",
     [] {
         return writeWithWic(GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR, {quadrants()});
     },
     true},
    {"gif89a",
     [] {
         return writeWithWic(GUID_ContainerFormatGif, GUID_WICPixelFormat8bppIndexed,
                             {colourful()});
     },
     true},
    {"gif87a", [] { return bytesOf("GIF87a"); }, true},
    {"tiff_intel",
     [] {
         return writeWithWic(GUID_ContainerFormatTiff, GUID_WICPixelFormat24bppBGR, {colourful()});
     },
     true},
    {"tiff_motorola", [] { return bytesOf(std::string("MM\0*\0\0\0\x08", 8)); }, true},
    {"bmp",
     [] {
         return writeWithWic(GUID_ContainerFormatBmp, GUID_WICPixelFormat24bppBGR, {colourful()});
     },
     false},
    {"text", [] { return bytesOf("GIF is a picture format.\r\n"); }, false},
    {"cut_png_signature", [] { return bytesOf("\x89PNG\r\n"); }, false},
    {"empty", [] { return Bytes{}; }, false},
};

} // namespace

class Signatures : public testing::TestWithParam<SignatureCase> {};

TEST_P(Signatures, DecideInBothForms) {
    const SignatureCase& sample = GetParam();
    const Bytes contents = sample.contents();
    // The file name contains the case name but no matching extension, so the contents have to
    // decide.
    const TempFile file(std::string("sample.") + sample.name, contents);
    EXPECT_EQ(supportedByHead(file, contents), sample.supported);
    EXPECT_EQ(supportedByHandle(file), sample.supported);
}

INSTANTIATE_TEST_SUITE_P(IsSupported, Signatures, testing::ValuesIn(kSignatureCases),
                         testing::PrintToStringParamName());

// Tries both directions: a PNG under a JPEG name is accepted, and text under a PNG name is
// refused.
TEST(IsSupported, GoesByTheSignatureNotTheName) {
    const Bytes png = writePng(colourful(), {PngColour::Rgb, 8});
    const Bytes text = bytesOf("not a picture at all\r\n");
    const TempFile pngNamedJpeg("photo.jpg", png);
    const TempFile textNamedPng("notes.png", text);
    EXPECT_TRUE(supportedByHead(pngNamedJpeg, png));
    EXPECT_TRUE(supportedByHandle(pngNamedJpeg));
    EXPECT_FALSE(supportedByHead(textNamedPng, text));
    EXPECT_FALSE(supportedByHandle(textNamedPng));
}
