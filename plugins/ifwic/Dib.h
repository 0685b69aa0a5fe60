#pragma once

#include "LocalBlock.h"
#include "LockedBlock.h"
#include "Progress.h"
#include "WicPicture.h"

#include <cstddef>
#include <memory>

// A bottom-up DIB as the host takes it: the BITMAPINFOHEADER in one block
// (with the colour table of a frame of 1, 4 or 8 bits of index shown as
// stored, which keeps its depth; every other picture is 24-bit), the rows,
// each padded to 4 bytes, in the other.
struct DibBlocks {
    LocalBlock header;
    LocalBlock bits;
};

// A DIB filled from the rows of a stored picture, top row first, each
// pixel put where the picture's orientation (1 to 8, as Exif numbers them)
// shows it; the DIB has the turned size.
class OrientedDib {
public:
    // Throws SpiError(SPI_NO_MEMORY) for a picture too large to hold.
    OrientedDib(UINT storedWidth, UINT storedHeight, int orientation, Resolution dpi);

    // Row y of the stored picture: storedWidth pixels of blue, green and red.
    void putRow(UINT y, const BYTE* bgr);
    DibBlocks release();

private:
    UINT storedWidth_;
    DibBlocks dib_;
    std::unique_ptr<LockedBlock> bits_;
    // Where the stored picture's first pixel goes, and how far one step
    // right and one step down in it move in the DIB.
    std::ptrdiff_t origin_ = 0;
    std::ptrdiff_t stepRight_ = 0;
    std::ptrdiff_t stepDown_ = 0;
};

// Decodes the picture's frame into a DIB with transparent pixels (or
// colours) laid over white, turned as it says, telling the progress how many
// rows are done.
DibBlocks renderDib(const WicPicture& picture, const Progress& progress);
