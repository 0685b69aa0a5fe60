#include "PictureBlocks.h"

TPictureBlocks::TPictureBlocks(HLOCAL info, HLOCAL pixels)
    : info_(info), pixels_(pixels),
      infoBytes_(info ? static_cast<const unsigned char*>(GlobalLock(info)) : nullptr),
      pixelBytes_(pixels ? static_cast<const unsigned char*>(GlobalLock(pixels)) : nullptr) {}

TPictureBlocks::~TPictureBlocks() {
    for (HLOCAL block : {info_, pixels_}) {
        if (!block)
            continue;
        GlobalUnlock(block);
        LocalFree(block);
    }
}

bool TPictureView::Check(BitmapFileLayout& layout) const {
    return Info && Pixels &&
           CheckBitmapInfo(Info, InfoSize, PixelSize, layout) == BitmapFileError::None;
}
