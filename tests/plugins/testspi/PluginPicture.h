#pragma once

#include "PluginAnswers.h"
#include "Susie.h"

#include <memory>

struct LocalFreer {
    void operator()(HLOCAL block) const { LocalFree(block); }
};
using LocalBlock = std::unique_ptr<void, LocalFreer>;

// What GetPicture hands out: a block with the BITMAPINFO and one with the rows.
struct PictureBlocks {
    LocalBlock info;
    LocalBlock pixels;
};

// The record GetPictureInfo fills in.
SusiePictureInfo describePicture(const Answers& answers);
// The picture the answers describe. Throws std::bad_alloc when the blocks would be
// too large or cannot be had, std::invalid_argument when `bits` is no DIB depth.
PictureBlocks makePicture(const Answers& answers);
