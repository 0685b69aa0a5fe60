/*
 * Encodes known pictures as JPEG, TIFF, GIF and PNG and checks what the plug-in reports and
 * decodes for them. A picture is written to bytes and wrapped in a PictureInput. The description
 * comes from pictureInfoOf, the pixels from Decoded, and showsOverWhite compares those with the
 * source picture. Further tests pin the DIB header, a progressive JPEG from disk and a GIF of two
 * frames.
 */
#include "Decoded.h"
#include "GifWriter.h"
#include "Samples.h"
#include "WicWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Bytes = std::vector<BYTE>;

// JPEG is lossy, so its pixels may differ a little from the source. The lossless cases pass 0
// instead.
constexpr int kJpegTolerance = 8;

// The picture is a plain function pointer, so it is built only when its test runs. It cannot carry
// default arguments, which is why colourful and quadrants are wrapped in lambdas without captures.
struct FormatCase {
    const char* name;
    const GUID* container;
    const GUID* pixelFormat;
    TestPicture (*picture)();
    int tolerance;
    short colorDepth;
};

// Names the test instances and the case in failure messages.
void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.name;
}

const FormatCase kFormatCases[] = {
    {"jpeg_colour", &GUID_ContainerFormatJpeg, &GUID_WICPixelFormat24bppBGR,
     [] { return quadrants(); }, kJpegTolerance, 24},
    {"jpeg_grey", &GUID_ContainerFormatJpeg, &GUID_WICPixelFormat8bppGray,
     [] { return quadrants(true); }, kJpegTolerance, 8},
    {"tiff_colour", &GUID_ContainerFormatTiff, &GUID_WICPixelFormat24bppBGR,
     [] { return colourful(); }, 0, 24},
    {"tiff_grey", &GUID_ContainerFormatTiff, &GUID_WICPixelFormat8bppGray, greys, 0, 8},
    {"tiff_alpha", &GUID_ContainerFormatTiff, &GUID_WICPixelFormat32bppBGRA, translucent, 0, 32},
    {"gif", &GUID_ContainerFormatGif, &GUID_WICPixelFormat8bppIndexed, [] { return colourful(); },
     0, 8},
    {"png_alpha", &GUID_ContainerFormatPng, &GUID_WICPixelFormat32bppBGRA, translucent, 0, 32},
};

} // namespace

class Formats : public testing::TestWithParam<FormatCase> {};

TEST_P(Formats, ReportTheirDepthAndDecodeToTheirPixels) {
    const FormatCase& format = GetParam();
    const TestPicture picture = format.picture();
    const PictureInput input(writeWithWic(*format.container, *format.pixelFormat, {picture}),
                             InputForm::Memory);

    SusiePictureInfo info{};
    // A failed call would leave info zeroed, so the test stops here instead of reporting each
    // field as wrong.
    ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
    EXPECT_EQ(info.left, 0);
    EXPECT_EQ(info.top, 0);
    EXPECT_EQ(info.width, static_cast<long>(picture.width));
    EXPECT_EQ(info.height, static_cast<long>(picture.height));
    EXPECT_EQ(info.colorDepth, format.colorDepth);
    EXPECT_EQ(info.hInfo, nullptr);

    const Decoded decoded(input);
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    EXPECT_TRUE(showsOverWhite(decoded, picture, format.tolerance));
}

INSTANTIATE_TEST_SUITE_P(Wic, Formats, testing::ValuesIn(kFormatCases),
                         testing::PrintToStringParamName());

TEST(Dib, IsBottomUp24BitWithPaddedRows) {
    const TestPicture picture = colourful(5, 3); // 15 bytes a row, 16 with padding
    const Decoded decoded(
        PictureInput(writeWithWic(GUID_ContainerFormatTiff, GUID_WICPixelFormat24bppBGR, {picture}),
                     InputForm::Memory));
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    const BITMAPINFOHEADER& header = decoded.header();
    EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header.biWidth, 5);
    // A positive height means that the rows are stored bottom-up; a top-down DIB would have a
    // negative one.
    EXPECT_EQ(header.biHeight, 3);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    // The size counts the padding: 3 rows of 16 bytes make 48, where unpadded rows would make 45.
    EXPECT_EQ(header.biSizeImage, 16u * 3u);
    EXPECT_TRUE(showsOverWhite(decoded, picture, 0));
}

// A file that cannot be opened gives an empty vector, not an exception. The marker search in the
// test then fails.
Bytes progressiveFixture() {
    std::ifstream file(IFWIC_FIXTURES "/progressive.jpg", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(Jpeg, DecodesProgressive) {
    const Bytes jpeg = progressiveFixture();
    // FF C2 is the marker that starts a progressive frame. Without this check a baseline file
    // would pass the test and prove nothing about progressive decoding.
    const Bytes progressiveFrame{0xFF, 0xC2};
    ASSERT_NE(
        std::search(jpeg.begin(), jpeg.end(), progressiveFrame.begin(), progressiveFrame.end()),
        jpeg.end())
        << "the fixture is not a progressive JPEG";
    const PictureInput input(jpeg, InputForm::Memory);
    SusiePictureInfo info{};
    ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
    EXPECT_EQ(info.colorDepth, 24);
    const Decoded decoded(input);
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    EXPECT_TRUE(showsOverWhite(decoded, quadrants(), kJpegTolerance));
}

// GIF knows one fully transparent palette entry, no partial alpha.
TestPicture withHoles() {
    TestPicture picture = colourful();
    // Pixels 0, 3, 6 and so on become transparent. They share one value because writeGif marks
    // just one palette entry as transparent.
    for (std::size_t k = 0; k < picture.pixels.size(); k += 3) {
        picture.pixels[k] = {0, 0, 0, 0};
    }
    return picture;
}

TEST(Gif, DecodesTheFirstFrameWithTransparencyOverWhite) {
    const TestPicture first = withHoles();
    // The second frame has the same size but is solid and opaque, so taking it, or drawing it over
    // the first, would fill the holes and fail the comparison.
    const TestPicture second{first.width, first.height,
                             std::vector<Rgba>(first.pixels.size(), Rgba{10, 200, 10, 255})};
    const Decoded decoded(PictureInput(writeGif({first, second}), InputForm::Memory));
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    EXPECT_TRUE(showsOverWhite(decoded, first, 0));
}
