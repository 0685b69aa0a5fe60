/*
 * Makes the pictures that tests encode and compare against, computed from pixel positions so that
 * each run gives the same ones. colourful supplies a varied opaque pattern, which translucent and
 * greys then alter pixel by pixel. quadrants and blocks paint flat 16-pixel squares instead.
 * Pixels are appended row by row from the top.
 */
#include "Samples.h"

#include <array>
#include <iterator>

namespace {

constexpr BYTE kAlphas[] = {255, 0, 128, 64};
constexpr UINT kQuadrantSize = 16;
// The colours make-progressive-jpeg.sh paints.
constexpr std::array<Rgba, 4> kQuadrantColours = {{
    {0xC8, 0x3C, 0x28, 255},
    {0x28, 0x64, 0xC8, 255},
    {0x3C, 0xA0, 0x50, 255},
    {0xF0, 0xDC, 0xA0, 255},
}};

BYTE greyOf(const Rgba& colour) {
    // Truncates: 200, 60, 40 gives 99580 / 1000 = 99.
    return static_cast<BYTE>((colour.r * 299 + colour.g * 587 + colour.b * 114) / 1000);
}

Rgba asGrey(const Rgba& colour) {
    const BYTE level = greyOf(colour);
    return {level, level, level, colour.a};
}

} // namespace

TestPicture colourful(UINT width, UINT height) {
    TestPicture picture{width, height, {}};
    for (UINT k = 0; k < width * height; ++k) {
        // The casts wrap at 256, so neighbouring pixels differ strongly: k = 4 gives 148, 76 and
        // 179.
        picture.pixels.push_back({static_cast<BYTE>(k * 37), static_cast<BYTE>(k * 73 + 40),
                                  static_cast<BYTE>(255 - k * 19), 255});
    }
    return picture;
}

TestPicture translucent() {
    TestPicture picture = colourful();
    for (std::size_t k = 0; k < picture.pixels.size(); ++k) {
        // Only alpha changes, so even fully transparent pixels keep their colour.
        picture.pixels[k].a = kAlphas[k % std::size(kAlphas)];
    }
    return picture;
}

TestPicture greys() {
    TestPicture picture = colourful();
    for (Rgba& pixel : picture.pixels) {
        pixel = asGrey(pixel);
    }
    return picture;
}

TestPicture quadrants(bool grey) {
    TestPicture picture{2 * kQuadrantSize, 2 * kQuadrantSize, {}};
    for (UINT y = 0; y < picture.height; ++y) {
        for (UINT x = 0; x < picture.width; ++x) {
            // Row of squares times two plus column: x = 5, y = 20 gives 1 * 2 + 0, the third
            // colour.
            const Rgba& colour = kQuadrantColours[(y / kQuadrantSize) * 2 + x / kQuadrantSize];
            picture.pixels.push_back(grey ? asGrey(colour) : colour);
        }
    }
    return picture;
}

TestPicture blocks(UINT columns, UINT rows) {
    static constexpr Rgba kColours[] = {
        {0xC8, 0x3C, 0x28, 255}, {0x28, 0x64, 0xC8, 255}, {0x3C, 0xA0, 0x50, 255},
        {0xF0, 0xDC, 0xA0, 255}, {0x20, 0x20, 0x20, 255}, {0xA0, 0x40, 0xC0, 255},
    };
    TestPicture picture{columns * kQuadrantSize, rows * kQuadrantSize, {}};
    for (UINT y = 0; y < picture.height; ++y) {
        for (UINT x = 0; x < picture.width; ++x) {
            const UINT block = (y / kQuadrantSize) * columns + x / kQuadrantSize;
            // The six colours repeat in reading order: with four columns, x = 40, y = 20 is block
            // 6 and gets the first colour again.
            picture.pixels.push_back(kColours[block % std::size(kColours)]);
        }
    }
    return picture;
}
