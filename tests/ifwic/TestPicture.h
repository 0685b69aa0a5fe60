#pragma once

#include <windows.h>

#include <vector>

struct Rgba {
    BYTE r;
    BYTE g;
    BYTE b;
    BYTE a;
};

// A small picture in 8-bit channels, from which the tests write files.
struct TestPicture {
    UINT width;
    UINT height;
    std::vector<Rgba> pixels; // rows from the top

    const Rgba& at(UINT x, UINT y) const { return pixels[y * width + x]; }
};
