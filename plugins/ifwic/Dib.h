#pragma once

#include "LocalBlock.h"
#include "Progress.h"
#include "WicPicture.h"

// A bottom-up 24-bit DIB as the host takes it: the BITMAPINFOHEADER in one
// block, the rows, each padded to 4 bytes, in the other.
struct DibBlocks {
    LocalBlock header;
    LocalBlock bits;
};

// Decodes the picture's frame into a DIB with transparent pixels laid over
// white, telling the progress how many rows are done.
DibBlocks renderDib(const WicPicture& picture, const Progress& progress);
