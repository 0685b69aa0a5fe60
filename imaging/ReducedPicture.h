#pragma once

#include "graphics/BitmapFileFormat.h"
#include <vector>
#include <windows.h>

class TBitmap;
class TCanvas;
struct TRect;

// A picture much larger than the rectangle it is drawn into, averaged into
// the rectangle's size: each pixel the mean of the part of the picture it
// covers, each picture pixel weighed by how much of it lies there (a box
// filter). Halftoning filters a picture a few times larger than its target
// but samples one many times larger, skipping most of its rows and columns;
// the thumbnail of a whole photo and that of its preview then differ.
class TReducedPicture {
public:
    // Whether a checked picture drawn into width x height is reduced first:
    // a side at least twice the rectangle's, neither smaller, and rows it
    // reads (1, 4 or 8 bits with a colour table, 24 bits, 32 bits of blue,
    // green, red and a spare byte); 16 bits, other bit fields and RLE data
    // are left to halftoning.
    static bool Reduces(const BitmapFileLayout& layout, int width, int height);

    // Averages a checked picture (the offsets of layout count from info and
    // pixels, and its blocks are that large) into width x height 24-bit rows
    // from the top; false, holding nothing, when Reduces says it is not.
    bool Reduce(const BitmapFileLayout& layout, const unsigned char* info,
                const unsigned char* pixels, int width, int height);

    int Width() const { return static_cast<int>(header_.biWidth); }
    int Height() const { return static_cast<int>(-header_.biHeight); }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&header_); }
    const unsigned char* Pixels() const { return rows_.data(); }

    // Draws a checked picture into rect as the canvas stretches rows, reduced
    // first when Reduces says so.
    static void StretchDraw(TCanvas& canvas, const TRect& rect, const BitmapFileLayout& layout,
                            const unsigned char* info, const unsigned char* pixels);
    // The same for a bitmap.
    static void StretchDraw(TCanvas& canvas, const TRect& rect, TBitmap& source);

private:
    // Draws the rows into rect, which is their size.
    void Draw(TCanvas& canvas, const TRect& rect) const;

    BITMAPINFOHEADER header_{};
    std::vector<unsigned char> rows_;
};
