#include "SpiPicture.h"
#include "graphics/Bitmap.h"
#include <utility>

bool TSpiPicture::Take(std::shared_ptr<const TSharedSection> section, const TPictureView& shared,
                       bool kept) {
    Release();
    if (!section || !shared.Info)
        return false;
    info_.assign(shared.Info, shared.Info + shared.InfoSize);
    const TPictureView checked{info_.data(), info_.size(), shared.Pixels, shared.PixelSize};
    BitmapFileLayout layout;
    if (!checked.Check(layout)) {
        info_.clear();
        return false;
    }
    rows_ = std::move(section);
    pixels_ = shared.Pixels;
    layout_ = layout;
    kept_ = kept;
    return true;
}

void TSpiPicture::Release() {
    rows_.reset();
    info_.clear();
    pixels_ = nullptr;
    layout_ = BitmapFileLayout();
    kept_ = false;
}

bool TSpiPicture::SetsEveryPixel() const {
    return layout_.Compression == BitmapCompression::Rgb ||
           layout_.Compression == BitmapCompression::BitFields;
}

bool TSpiPicture::CopyTo(TBitmap& bitmap) const {
    if (!Held())
        return false;
    const bool depthKept = layout_.BitCount <= 8 || layout_.BitCount == 24;
    if (kept_ && depthKept &&
        bitmap.LoadFromSection(rows_->Handle(),
                               static_cast<std::size_t>(pixels_ - rows_->Bytes()), info_.data(),
                               layout_))
        return true;
    // A picture of 8 bits or fewer keeps its depth and its palette, for a
    // copy to put on the clipboard as it is.
    if (layout_.BitCount <= 8)
        return bitmap.LoadFromDib(info_.data(), layout_, pixels_);
    // A picture of the same size that sets every pixel goes into the same
    // true-colour pixels, which saves touching new pages. Any other starts
    // fresh: a palette or fewer bits would bend its colours, and RLE data
    // that skips pixels would leave the previous picture showing there.
    const bool trueColour = bitmap.PixelFormat() == TPixelFormat::pf24bit ||
                            bitmap.PixelFormat() == TPixelFormat::pf32bit;
    if (!trueColour || !SetsEveryPixel() || bitmap.Width() != layout_.Width ||
        bitmap.Height() != layout_.Height)
        bitmap.Assign(TBitmap());
    bitmap.SetSize(layout_.Width, layout_.Height);
    // Rows stored top-down come out the right way up; GDI reads the header's sign.
    return SetDIBits(bitmap.Canvas().Handle(), bitmap.Handle(), 0, layout_.Height, pixels_, Info(),
                     DIB_RGB_COLORS) != 0;
}
