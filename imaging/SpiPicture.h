#pragma once

#include "PictureBlocks.h"
#include "SpiChannel.h"
#include <cstddef>
#include <memory>
#include <vector>

class TBitmap;

// A picture the plug-in decoded, as its host handed it over: the
// information block copied out (the host could still write where it shares
// it) and checked, the rows where the host put them, in the view of its
// section, which stays mapped while this holds them.
class TSpiPicture {
public:
    TSpiPicture() = default;
    TSpiPicture(const TSpiPicture&) = delete;
    TSpiPicture& operator=(const TSpiPicture&) = delete;

    bool Held() const { return rows_ != nullptr; }
    // What the checked header describes.
    const BitmapFileLayout& Layout() const { return layout_; }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info_.data()); }
    const unsigned char* Pixels() const { return pixels_; }
    // Whether its rows give every pixel a value; RLE data may skip some.
    bool SetsEveryPixel() const;

    // Takes a picture whose blocks lie in the section: its information block
    // is copied out, then checked; false, holding nothing, unless its header
    // is honest about the blocks. kept: the host writes there no more, and a
    // bitmap may keep the rows where they are.
    bool Take(std::shared_ptr<const TSharedSection> section, const TPictureView& shared,
              bool kept = false);
    void Release();
    // Copies the picture into the bitmap, resized to it, a picture of 8 bits or
    // fewer in its own depth with its palette; false when GDI cannot. Kept
    // rows whose depth the copy would keep (8 bits or fewer, or 24), not
    // compressed, become its pixels where they lie.
    bool CopyTo(TBitmap& bitmap) const;

private:
    std::shared_ptr<const TSharedSection> rows_;
    std::vector<unsigned char> info_;
    const unsigned char* pixels_ = nullptr;
    BitmapFileLayout layout_;
    bool kept_ = false;
};
