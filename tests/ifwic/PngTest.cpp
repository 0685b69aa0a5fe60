/*
 * Writes small PNG pictures in each listed colour type and depth and checks what the plug-in
 * reports and decodes. patternFor builds the pixels with pixelFor, writePng turns them into a
 * file, and the same pixels then serve as the expected result. The pattern therefore has to stay
 * within what the format can store without loss. A separate test follows the density from the file
 * to the picture information and the DIB header.
 */
#include "Decoded.h"
#include "PngWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr UINT kWidth = 7;
constexpr UINT kHeight = 5;
constexpr BYTE kAlphas[] = {255, 0, 128, 64};

// Spreads the levels evenly from 0 to 255, so each survives the depth exactly: four levels give 0,
// 85, 170 and 255.
BYTE level(UINT index, UINT levels) {
    return static_cast<BYTE>(index * 255 / (levels - 1));
}

// A picture that uses what the format holds: every grey level a low depth
// has, palette entries with full, no and partial alpha, alpha where there is a channel.
Rgba pixelFor(PngFormat format, UINT k) {
    const UINT levels = format.depth < 8 ? 1u << format.depth : 256;
    // 7 shares no factor with a power of two, so the steps visit each level before repeating; 35
    // pixels are enough for all 16 levels of depth 4. There, k = 1 gives level 7, which is 119.
    const BYTE grey = level(k * 7 % levels, levels);
    const BYTE alpha = kAlphas[k % std::size(kAlphas)];
    // The casts wrap at 256: k = 4 gives 148, 332 - 256 = 76 and 179.
    const Rgba colour{static_cast<BYTE>(k * 37), static_cast<BYTE>(k * 73 + 40),
                      static_cast<BYTE>(255 - k * 19), 255};
    switch (format.colour) {
    case PngColour::Grey:
        return {grey, grey, grey, 255};
    case PngColour::GreyAlpha:
        return {grey, grey, grey, alpha};
    case PngColour::Rgb:
        return colour;
    case PngColour::Rgba:
        return {colour.r, colour.g, colour.b, alpha};
    case PngColour::Palette: {
        // The entry alone fixes colour and alpha, so there are at most 2^depth different pixels,
        // the limit writePng sets for a palette.
        const UINT entry = k % levels;
        return {static_cast<BYTE>(entry * 53), static_cast<BYTE>(entry * 101 + 20),
                static_cast<BYTE>(200 - entry * 31), kAlphas[entry % std::size(kAlphas)]};
    }
    }
    return {};
}

TestPicture patternFor(PngFormat format) {
    TestPicture picture{kWidth, kHeight, {}};
    for (UINT k = 0; k < kWidth * kHeight; ++k) {
        picture.pixels.push_back(pixelFor(format, k));
    }
    return picture;
}

struct PngCase {
    const char* name;
    PngFormat format;
    short colorDepth; // of the pixel format WIC decodes it to
    WORD dibBits = 24; // of the picture handed out: a palette's own depth where a DIB has it
};

// Names the test instances and the case in failure messages.
void PrintTo(const PngCase& png, std::ostream* out) {
    *out << png.name;
}

// The names become parts of test names, so they must be unique and use only letters, digits and
// underscores. palette2 keeps the default of 24 bits because a DIB has no 2-bit palette format.
const PngCase kPngCases[] = {
    {"grey1", {PngColour::Grey, 1}, 1},
    {"grey2", {PngColour::Grey, 2}, 2},
    {"grey4", {PngColour::Grey, 4}, 4},
    {"grey8", {PngColour::Grey, 8}, 8},
    {"grey16", {PngColour::Grey, 16}, 16},
    {"rgb8", {PngColour::Rgb, 8}, 24},
    {"rgb16", {PngColour::Rgb, 16}, 48},
    {"palette1", {PngColour::Palette, 1}, 1, 1},
    {"palette2", {PngColour::Palette, 2}, 2},
    {"palette4", {PngColour::Palette, 4}, 4, 4},
    {"palette8", {PngColour::Palette, 8}, 8, 8},
    {"grey_alpha8", {PngColour::GreyAlpha, 8}, 32},
    {"grey_alpha16", {PngColour::GreyAlpha, 16}, 64},
    {"rgba8", {PngColour::Rgba, 8}, 32},
    {"rgba16", {PngColour::Rgba, 16}, 64},
};

} // namespace

class PngKinds : public testing::TestWithParam<PngCase> {};

TEST_P(PngKinds, ReportTheirDepthAndDecodeToTheirPixels) {
    const PngCase& png = GetParam();
    const TestPicture picture = patternFor(png.format);
    const PictureInput input(writePng(picture, png.format), InputForm::Memory);

    SusiePictureInfo info{};
    ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
    EXPECT_EQ(info.width, static_cast<long>(kWidth));
    EXPECT_EQ(info.height, static_cast<long>(kHeight));
    EXPECT_EQ(info.colorDepth, png.colorDepth);

    const Decoded decoded(input);
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    EXPECT_EQ(decoded.header().biBitCount, png.dibBits);
    EXPECT_TRUE(showsOverWhite(decoded, picture, 0));
}

INSTANTIATE_TEST_SUITE_P(Png, PngKinds, testing::ValuesIn(kPngCases),
                         testing::PrintToStringParamName());

TEST(Png, ReportsItsDensity) {
    // 11811 x 0.0254 is 299.9994, so the reported 300 also shows that the conversion to dots per
    // inch rounds and does not truncate. The DIB header must keep the metre value unchanged.
    constexpr UINT k300DpiInPixelsPerMetre = 11811;
    const PictureInput input(
        writePng(patternFor({PngColour::Rgb, 8}), {PngColour::Rgb, 8}, k300DpiInPixelsPerMetre),
        InputForm::Memory);
    SusiePictureInfo info{};
    ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
    EXPECT_EQ(info.x_density, 300);
    EXPECT_EQ(info.y_density, 300);
    const Decoded decoded(input);
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    EXPECT_EQ(decoded.header().biXPelsPerMeter, static_cast<LONG>(k300DpiInPixelsPerMetre));
    EXPECT_EQ(decoded.header().biYPelsPerMeter, static_cast<LONG>(k300DpiInPixelsPerMetre));
}
