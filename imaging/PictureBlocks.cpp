/*
 * Keeps a decoded picture's two memory blocks locked while their holder lives, then unlocks and
 * frees them, and checks the header against the blocks' sizes.
 */
#include "PictureBlocks.h"

const TBlockFunctions& SystemBlockFunctions() {
    static const TBlockFunctions functions{GlobalLock, GlobalUnlock, LocalSize, LocalFree};
    return functions;
}

TPictureBlocks::TPictureBlocks(HLOCAL info, HLOCAL pixels, const TBlockFunctions& functions)
    : functions_(functions), info_(info), pixels_(pixels),
      infoBytes_(info ? static_cast<const unsigned char*>(functions.Lock(info)) : nullptr),
      pixelBytes_(pixels ? static_cast<const unsigned char*>(functions.Lock(pixels)) : nullptr) {}

TPictureBlocks::~TPictureBlocks() {
    for (HLOCAL block : {info_, pixels_}) {
        if (!block)
            continue;
        functions_.Unlock(block);
        functions_.Free(block);
    }
}

// The null tests come first, so a missing block or a failed lock gives false before the header is
// read.
bool TPictureView::Check(BitmapFileLayout& layout) const {
    return Info && Pixels &&
           CheckBitmapInfo(Info, InfoSize, PixelSize, layout) == BitmapFileError::None;
}
