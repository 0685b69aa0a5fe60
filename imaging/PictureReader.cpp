#include "PictureReader.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapFileFormat.h"
#include "ReducedPicture.h"
#include "SpiPreview.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

namespace {
// A plug-in is given a file whose path has no exact ANSI form in memory; a
// plug-in that cannot read from memory leaves it unreadable, and says nothing.
const char* const NotReadFromMemory = "名前が Shift-JIS で表せず、プラグインがメモリから読めません";
// The same for a path too long for the plug-ins' buffers.
const char* const LongNotReadFromMemory = "パスが長すぎてプラグインに渡せず、プラグインがメモリから読めません";

// Why a file given in memory was not read; empty for a file given by its name.
std::string InMemoryReason(const std::wstring& path) {
    std::string ansi;
    if (ExactShortAnsi(path, ansi))
        return "";
    return ExactAnsi(path, ansi) ? LongNotReadFromMemory : NotReadFromMemory;
}
} // namespace

bool TPictureReader::Load(TSpi& spi, SusiePictureInfo& info, const std::wstring& path,
                          bool directly) {
    fault_ = TSpiFault::None;
    if (directly) {
        LoadBitmapFile(info, path);
        return true;
    }
    return Decode(spi, info, path);
}

bool TPictureReader::Read(TSpi& spi, SusiePictureInfo& info, const std::wstring& path,
                          bool directly) {
    return Reading([&] { return Load(spi, info, path, directly); }, path);
}

bool TPictureReader::Reading(const std::function<bool()>& read, const std::wstring& path) {
    reason_.clear();
    try {
        if (read())
            return true;
    } catch (const Exception& error) {
        // A damaged bitmap file is one that cannot be read, like any other.
        reason_ = ShortReason(error);
        return false;
    }
    reason_ = NotDecodedReason(fault_, path);
    return false;
}

// The size and depth as the header stores them: a top-down picture's height
// is negative there.
void TPictureReader::LoadBitmapFile(SusiePictureInfo& info, const std::wstring& path) {
    BitmapFileLayout layout;
    bitmap_.LoadFromFile(path, &layout);
    TakeBitmapLayout(info, layout);
}

bool TPictureReader::TakeBitmapFile(const TBitmap::TFileData& data, const std::string& failure,
                                    SusiePictureInfo& info) {
    fault_ = TSpiFault::None;
    reason_ = failure;
    if (!failure.empty())
        return false;
    try {
        BitmapFileLayout layout;
        bitmap_.LoadFromFileData(data, &layout);
        TakeBitmapLayout(info, layout);
        return true;
    } catch (const Exception& error) {
        reason_ = ShortReason(error);
        return false;
    }
}

void TPictureReader::TakeBitmapLayout(SusiePictureInfo& info, const BitmapFileLayout& layout) {
    decoded_.Release();
    wholeWidth_ = wholeHeight_ = 0;
    bitCount_ = layout.BitCount;
    info.width = layout.Width;
    info.height = layout.TopDown ? -layout.Height : layout.Height;
    info.colorDepth = static_cast<short>(layout.BitCount);
}

bool TPictureReader::Previewed(int result, int described, const SusiePictureInfo& whole,
                               SusiePictureInfo& info) {
    wholeWidth_ = wholeHeight_ = 0;
    if (!PreviewTaken(decoded_, result, described, whole, cellWidth_, cellHeight_))
        return false;
    wholeWidth_ = whole.width;
    wholeHeight_ = whole.height;
    bitCount_ = whole.colorDepth;
    info = whole;
    return true;
}

bool TPictureReader::Decode(TSpi& spi, SusiePictureInfo& info, const std::wstring& path) {
    if (use_ != TUse::Thumbnail)
        return DecodeWhole(spi, info, path);
    TSpi::PictureInfo whole{};
    int described = SPI_NO_FUNCTION;
    const int result = spi.Preview(path, decoded_, &whole, &described);
    return PreviewOrWhole(spi, Previewed(result, described, whole, info), info, path);
}

bool TPictureReader::TakeDecoded(TSpi& spi, SusiePictureInfo& info, const std::wstring& path) {
    return Reading(
        [&] {
            fault_ = TSpiFault::None;
            TSpi::PictureInfo whole{};
            int described = SPI_NO_FUNCTION;
            const bool preview = spi.DecodeCall() == TSpiCall::Preview;
            const int result = spi.EndDecode(decoded_, preview ? &whole : &info, &described);
            return preview ? PreviewOrWhole(spi, Previewed(result, described, whole, info), info,
                                            path)
                           : Decoded(spi, result, described, info, path);
        },
        path);
}

bool TPictureReader::PreviewOrWhole(TSpi& spi, bool previewed, SusiePictureInfo& info,
                                    const std::wstring& path) {
    // The preview's call was given up, or the host met a fault again.
    fault_ = previewed ? TSpiFault::None : spi.LastFault();
    if (previewed || fault_ != TSpiFault::None)
        return previewed;
    return DecodeWhole(spi, info, path);
}

bool TPictureReader::DecodeWhole(TSpi& spi, SusiePictureInfo& info, const std::wstring& path) {
    int described = SPI_NO_FUNCTION;
    const int result = spi.Decode(path, decoded_, &info, &described);
    return Decoded(spi, result, described, info, path);
}

bool TPictureReader::Decoded(TSpi& spi, int result, int described, SusiePictureInfo& info,
                             const std::wstring& path) {
    fault_ = spi.LastFault();
    if (fault_ != TSpiFault::None)
        return false;
    // Without a plug-in loaded the description says so too.
    if (!spi.PluginLoaded())
        spi.GetPictureInfo(path, &info);
    if (result != SPI_SUCCESS)
        return false;
    bitCount_ = decoded_.Layout().BitCount;
    if (described != SPI_SUCCESS) {
        info.width = decoded_.Layout().Width;
        info.height = decoded_.Layout().Height;
        info.colorDepth = static_cast<short>(bitCount_);
    }
    // Rows that set every pixel, halftoned into a thumbnail, give exactly what
    // their copy in a 24-bit bitmap gives; pixels that RLE data skips the copy
    // shows black, and the cell would show as it was.
    if (use_ == TUse::Thumbnail && decoded_.SetsEveryPixel())
        return true;
    const bool copied = decoded_.CopyTo(bitmap_);
    decoded_.Release();
    return copied;
}

int TPictureReader::Width() const {
    if (wholeWidth_ > 0)
        return static_cast<int>(wholeWidth_);
    return decoded_.Held() ? decoded_.Layout().Width : bitmap_.Width();
}

int TPictureReader::Height() const {
    if (wholeHeight_ > 0)
        return static_cast<int>(wholeHeight_);
    return decoded_.Held() ? decoded_.Layout().Height : bitmap_.Height();
}

void TPictureReader::StretchDraw(TCanvas& canvas, const TRect& rect) {
    if (decoded_.Held())
        TReducedPicture::StretchDraw(canvas, rect, decoded_.Layout(),
                                     reinterpret_cast<const unsigned char*>(decoded_.Info()),
                                     decoded_.Pixels());
    else
        TReducedPicture::StretchDraw(canvas, rect, bitmap_);
}

std::string TPictureReader::ShortReason(const Exception& error) {
    if (dynamic_cast<const EFOpenError*>(&error))
        return "開けません";
    if (dynamic_cast<const EReadError*>(&error))
        return "読めません";
    return error.Message();
}

std::wstring TPictureReader::UnreadableLine(const std::wstring& path, const std::string& reason) {
    return path.substr(path.find_last_of(L'\\') + 1) + L": " + TextToWide(reason);
}

std::string TPictureReader::NotDecodedReason(TSpiFault fault, const std::wstring& path) {
    switch (fault) {
    case TSpiFault::Crashed:
        return "プラグインが異常終了しました";
    case TSpiFault::TimedOut:
        return "プラグインが応答しません";
    case TSpiFault::BadReply:
        return "プラグインが不正な応答を返しました";
    case TSpiFault::Abandoned:
        return "";
    default:
        return InMemoryReason(path);
    }
}
