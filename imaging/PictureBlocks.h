#pragma once

#include "graphics/BitmapFileFormat.h"
#include <cstddef>
#include <windows.h>

// A decoded picture as bytes: the information block (header and colour
// table) and the rows.
struct TPictureView {
    const unsigned char* Info = nullptr;
    std::size_t InfoSize = 0;
    const unsigned char* Pixels = nullptr;
    std::size_t PixelSize = 0;

    // Whether the header is honest about the blocks it came with, as a bitmap
    // file's header must be about the file; layout is what it describes.
    bool Check(BitmapFileLayout& layout) const;
};

// The functions that reach a plug-in's memory blocks.
struct TBlockFunctions {
    LPVOID(WINAPI* Lock)(HLOCAL);
    BOOL(WINAPI* Unlock)(HLOCAL);
    SIZE_T(WINAPI* Size)(HLOCAL);
    HLOCAL(WINAPI* Free)(HLOCAL);
};
// The system's, for blocks of the system's heap.
const TBlockFunctions& SystemBlockFunctions();

// The two memory blocks of a picture that a plug-in decoded: the header and
// colour table, and the rows. They are locked while this lives and freed with
// it, the information block first, as the plug-in interface asks of a host.
class TPictureBlocks {
public:
    // Takes both blocks over; either may be null.
    TPictureBlocks(HLOCAL info, HLOCAL pixels,
                   const TBlockFunctions& functions = SystemBlockFunctions());
    TPictureBlocks(const TPictureBlocks&) = delete;
    TPictureBlocks& operator=(const TPictureBlocks&) = delete;
    ~TPictureBlocks();

    const unsigned char* Info() const { return infoBytes_; }
    const unsigned char* Pixels() const { return pixelBytes_; }
    std::size_t InfoSize() const { return infoBytes_ ? functions_.Size(info_) : 0; }
    std::size_t PixelSize() const { return pixelBytes_ ? functions_.Size(pixels_) : 0; }
    TPictureView View() const { return {Info(), InfoSize(), Pixels(), PixelSize()}; }
    bool Check(BitmapFileLayout& layout) const { return View().Check(layout); }

private:
    const TBlockFunctions& functions_;
    HLOCAL info_;
    HLOCAL pixels_;
    const unsigned char* infoBytes_;
    const unsigned char* pixelBytes_;
};
