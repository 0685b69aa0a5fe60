#pragma once

#include "TestPicture.h"

#include <vector>

enum class PngColour : BYTE { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct PngFormat {
    PngColour colour;
    int depth; // bits per sample
};

// Writes the picture as a PNG file of any colour type and depth, its image
// data in stored (uncompressed) deflate blocks. Grey pictures have r = g = b,
// and values that the depth can hold exactly (multiples of 255 / (2^depth - 1));
// a palette picture has at most 2^depth colours, its alpha goes to tRNS.
// pixelsPerMetre, when not 0, adds a pHYs chunk.
std::vector<BYTE> writePng(const TestPicture& picture, PngFormat format, UINT pixelsPerMetre = 0);
