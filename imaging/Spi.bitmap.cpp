// A file decoded by the plug-in into a bitmap.
#include "Spi.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapFileFormat.h"
#include <vector>

namespace {
// Copies a decoded picture into the bitmap, if its header can be honest
// about the blocks it came with.
bool CopyPicture(TBitmap& bitmap, const TPictureView& picture, BitmapFileLayout& layout) {
    if (!picture.Check(layout))
        return false;
    // A picture of the same size that sets every pixel goes into the same
    // true-colour pixels, which saves touching new pages. Any other starts
    // fresh: a palette or fewer bits would bend its colours, and RLE data
    // that skips pixels would leave the previous picture showing there.
    const bool trueColour = bitmap.PixelFormat() == TPixelFormat::pf24bit ||
                            bitmap.PixelFormat() == TPixelFormat::pf32bit;
    const bool setsEveryPixel = layout.Compression == BitmapCompression::Rgb ||
                                layout.Compression == BitmapCompression::BitFields;
    if (!trueColour || !setsEveryPixel || bitmap.Width() != layout.Width ||
        bitmap.Height() != layout.Height)
        bitmap.Assign(TBitmap());
    bitmap.SetSize(layout.Width, layout.Height);
    // Rows stored top-down come out the right way up; GDI reads the header's sign.
    return SetDIBits(bitmap.Canvas().Handle(), bitmap.Handle(), 0, layout.Height, picture.Pixels,
                     reinterpret_cast<const BITMAPINFO*>(picture.Info), DIB_RGB_COLORS) != 0;
}
} // namespace

int TSpi::GetBitmap(TBitmap* bitmap, const std::wstring& fileName, int* bitCount) {
    // A plug-in that cannot say whether it reads the file does not read it.
    TSpiHostProcess* host = HostFor("IsSpported", SpiHasIsSupported);
    if (!host)
        return FLastFault == TSpiFault::None ? SPI_NOT_SUPPORT : FaultResult();
    // The host reads the file and gives the plug-in its first bytes (some
    // fail on a file handle), then has it decoded.
    if (!RequestFile(*host, TSpiCall::Decode, fileName))
        return SPI_NO_MEMORY;
    if (!Answered(*host, Waiting()))
        return FaultResult();
    if (host->Reply().Result != SPI_SUCCESS)
        return host->Reply().Result;
    std::vector<unsigned char> info;
    TPictureView picture;
    BitmapFileLayout layout;
    if (!host->ReplyPicture(info, picture) || !CopyPicture(*bitmap, picture, layout))
        return SPI_OUT_OF_ORDER;
    if (bitCount)
        *bitCount = layout.BitCount;
    return SPI_SUCCESS;
}
