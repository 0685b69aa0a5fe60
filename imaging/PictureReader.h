#pragma once

#include "graphics/Bitmap.h"
#include "Spi.h"
#include "SpiPicture.h"
#include <functional>
#include <string>

class Exception;
class TCanvas;
struct TRect;

// One file read into its picture and its facts (size, depth, why it cannot
// be read), as the listing and the open and copy commands read it: a Windows
// bitmap file directly, any other through the plug-in loaded into a host.
// For a thumbnail the picture stays where the host decoded it when drawing
// it from there gives exactly what drawing its copy in a bitmap gives, which
// saves making that copy; it is the plug-in's preview when that serves as
// well as the whole picture, whose size it keeps.
class TPictureReader {
public:
    enum class TUse { Bitmap, Thumbnail };

    // cellWidth and cellHeight: the thumbnail's cell, for a picture used as a thumbnail.
    TPictureReader(TBitmap& bitmap, TUse use, int cellWidth = 0, int cellHeight = 0)
        : bitmap_(bitmap), use_(use), cellWidth_(cellWidth), cellHeight_(cellHeight) {}

    // Reads the file, directly or through spi's plug-in, into the picture and
    // the record; true when the picture is now the file's. A bitmap file that
    // is not valid raises, as TBitmap does, and the picture stays as it was.
    // A plug-in that does not answer (its host's LastFault) is asked nothing
    // more about the file; one that decodes but cannot describe leaves the
    // picture to describe itself.
    bool Load(TSpi& spi, SusiePictureInfo& info, const std::wstring& path, bool directly);
    // Load that raises nothing; Reason and Fault tell why it gave no picture.
    bool Read(TSpi& spi, SusiePictureInfo& info, const std::wstring& path, bool directly);
    // Read's end for a bitmap file read and checked elsewhere (TBitmap::ReadFileData):
    // its data, or why it could not be read.
    bool TakeBitmapFile(const TBitmap::TFileData& data, const std::string& failure,
                        SusiePictureInfo& info);
    // Read's end, of a decode begun in spi (TSpi::BeginDecode) that has ended.
    bool TakeDecoded(TSpi& spi, SusiePictureInfo& info, const std::wstring& path);
    // Why the last Read gave no picture, short enough for a line of a box
    // that names the folder once; empty when the plug-in only declined.
    const std::string& Reason() const { return reason_; }
    // How the plug-in failed to answer during the last Read, if it did.
    TSpiFault Fault() const { return fault_; }

    int Width() const;
    int Height() const;
    // Bits per pixel of the picture read last.
    int BitCount() const { return bitCount_; }
    // Scales the whole picture into rect, as the canvas scales a bitmap, one
    // much larger averaged into it first (TReducedPicture).
    void StretchDraw(TCanvas& canvas, const TRect& rect);

    // A file error's reason for such a line: its message names the whole path.
    static std::string ShortReason(const Exception& error);
    // A file's line in that box: its name and why.
    static std::wstring UnreadableLine(const std::wstring& path, const std::string& reason);

private:
    // read raising nothing; the reason when it gave no picture.
    bool Reading(const std::function<bool()>& read, const std::wstring& path);
    void LoadBitmapFile(SusiePictureInfo& info, const std::wstring& path);
    // The facts of the bitmap file just loaded.
    void TakeBitmapLayout(SusiePictureInfo& info, const BitmapFileLayout& layout);
    bool Decode(TSpi& spi, SusiePictureInfo& info, const std::wstring& path);
    // A thumbnail's picture once its preview was asked for: the preview, or
    // the whole picture decoded now when the preview does not serve.
    bool PreviewOrWhole(TSpi& spi, bool previewed, SusiePictureInfo& info,
                        const std::wstring& path);
    bool DecodeWhole(TSpi& spi, SusiePictureInfo& info, const std::wstring& path);
    // What a decode's result and description leave the picture and record.
    bool Decoded(TSpi& spi, int result, int described, SusiePictureInfo& info,
                 const std::wstring& path);
    // Why the plug-in did not decode the file, when the program knows; else empty.
    static std::string NotDecodedReason(TSpiFault fault, const std::wstring& path);

    // Whether the preview just decoded serves, given the preview call's
    // result and description; its facts go to info when it does.
    bool Previewed(int result, int described, const SusiePictureInfo& whole,
                   SusiePictureInfo& info);

    TBitmap& bitmap_;
    TUse use_;
    int cellWidth_;
    int cellHeight_;
    // The whole picture's size while decoded_ holds a preview; 0 otherwise.
    long wholeWidth_ = 0;
    long wholeHeight_ = 0;
    TSpiPicture decoded_; // held while the picture is drawn from where it was decoded
    int bitCount_ = 0;
    std::string reason_;
    TSpiFault fault_ = TSpiFault::None;
};
