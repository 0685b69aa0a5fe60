#pragma once

#include "Spi.h"
#include <string>

class TBitmap;
class TCanvas;
struct TRect;

// A file's picture as LoadPicture reads it: into a bitmap, or, for a
// thumbnail, left where the plug-in host decoded it when drawing it from
// there gives exactly what drawing its copy in a bitmap gives, which saves
// making that copy. A thumbnail is drawn from the plug-in's preview when it
// serves as well as the whole picture; the picture's size stays the whole's.
class TFilePicture {
public:
    enum class TUse { Bitmap, Thumbnail };

    // cellWidth and cellHeight: the thumbnail's cell, for a picture used as a thumbnail.
    TFilePicture(TBitmap& bitmap, TUse use, int cellWidth = 0, int cellHeight = 0)
        : bitmap_(bitmap), use_(use), cellWidth_(cellWidth), cellHeight_(cellHeight) {}

    // Reads a Windows bitmap file into the bitmap; raises as TBitmap does.
    void LoadFromFile(const std::wstring& path);
    // Decodes the file through the host's plug-in; 0 on success, else the
    // plug-in's error code. On failure the bitmap keeps what it held.
    int Decode(TSpi& spi, const std::wstring& path);

    int Width() const;
    int Height() const;
    // Bits per pixel of the picture decoded last.
    int BitCount() const { return bitCount_; }
    // Scales the whole picture into rect, as the canvas scales a bitmap.
    void StretchDraw(TCanvas& canvas, const TRect& rect);

private:
    // Decodes a thumbnail's picture where the host put it.
    int DecodeInPlace(TSpi& spi, const std::wstring& path);

    TBitmap& bitmap_;
    TUse use_;
    int cellWidth_;
    int cellHeight_;
    TSpiPicture decoded_; // held while the picture is drawn from where it was decoded
    int bitCount_ = 0;
    // The whole picture's size when decoded_ holds a preview; 0 otherwise.
    long wholeWidth_ = 0;
    long wholeHeight_ = 0;
};
