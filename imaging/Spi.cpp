#include "Spi.h"
#include "classes/ComponentPalette.h"
#include "dialogs/Dialogs.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapFileFormat.h"
#include "classes/FileStream.h"
#include "PictureBlocks.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {
// The first bytes of a file, zero-filled past its end, as IsSupported takes them.
using TFileHead = std::array<char, 2048>;

// A file as a plug-in is given it: by its ANSI path when that names exactly
// this file, else as its bytes, read here by the exact name.
class TPluginInput {
public:
    explicit TPluginInput(const std::wstring& fileName)
        : fileName_(fileName), onDisk_(ExactAnsi(fileName, path_)) {}

    // Reads the bytes a plug-in is given in memory; false when the file
    // cannot be read.
    bool ReadBytes();
    // The file's first bytes; false when the file cannot be read.
    bool ReadHead(TFileHead& head) const;

    char* Buffer() { return onDisk_ ? path_.data() : bytes_.data(); }
    long Length() const { return onDisk_ ? 0 : length_; }
    unsigned Flag() const { return onDisk_ ? SPI_INPUT_FILE : SPI_INPUT_MEMORY; }
    // The name IsSupported is given. Plug-ins look at its extension; a file
    // in memory gets one that no file can have ("|" is never part of a
    // name), so that a plug-in opening it reads no other file.
    char* Name();

private:
    std::wstring fileName_;
    std::string path_;
    bool onDisk_;
    // Never empty, so that even an empty file is given as a valid address.
    std::vector<char> bytes_ = std::vector<char>(1);
    long length_ = 0;
    std::string memoryName_;
};

bool TPluginInput::ReadBytes() {
    if (onDisk_)
        return true;
    try {
        TFileStream file(fileName_, TFileMode::OpenRead);
        const std::int64_t size = file.Size();
        if (size > std::numeric_limits<long>::max())
            return false;
        bytes_.resize(static_cast<size_t>(size) + 1);
        length_ = static_cast<long>(file.Read(bytes_.data(), static_cast<size_t>(size)));
        return true;
    } catch (const Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TPluginInput::ReadHead(TFileHead& head) const {
    if (!onDisk_) {
        std::copy_n(bytes_.begin(), std::min(static_cast<size_t>(length_), head.size()),
                    head.begin());
        return true;
    }
    try {
        TFileStream file(fileName_, TFileMode::OpenRead);
        file.Read(head.data(), head.size());
        return true;
    } catch (const Exception&) {
        return false;
    }
}

char* TPluginInput::Name() {
    if (onDisk_)
        return path_.data();
    const size_t dot = fileName_.find_last_of(L'.');
    std::string extension;
    if (dot == std::wstring::npos || fileName_.find(L'\\', dot) != std::wstring::npos ||
        !ExactAnsi(fileName_.substr(dot), extension))
        extension.clear();
    memoryName_ = "|" + extension;
    return memoryName_.data();
}

// Copies a decoded picture into the bitmap, if its header can be honest
// about the blocks it came with.
bool CopyPicture(TBitmap& bitmap, const TPictureBlocks& blocks, BitmapFileLayout& layout) {
    if (!blocks.Check(layout))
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
    return SetDIBits(bitmap.Canvas().Handle(), bitmap.Handle(), 0, layout.Height, blocks.Pixels(),
                     reinterpret_cast<const BITMAPINFO*>(blocks.Info()), DIB_RGB_COLORS) != 0;
}

void ReportNotLoaded(const char* function) {
    ShowMessage(std::string("PluginがLoadされていません(") + function + ")");
}
} // namespace

TSpi::TSpi(TComponent* owner) : TComponent(owner) {}

TSpi::~TSpi() {
    if (PluginLoaded())
        FreeSpi();
}

void TSpi::LoadSpi(const std::string& fileName) {
    if (PluginLoaded())
        FreeSpi();
    FModule = LoadLibraryA(fileName.c_str());
    auto entry = [this](const char* name) {
        return FModule ? reinterpret_cast<void*>(GetProcAddress(FModule, name)) : nullptr;
    };
    FGetPluginInfo = reinterpret_cast<SusieGetPluginInfo>(entry("GetPluginInfo"));
    FIsSupported = reinterpret_cast<SusieIsSupported>(entry("IsSupported"));
    FGetPictureInfo = reinterpret_cast<SusieGetPictureInfo>(entry("GetPictureInfo"));
    FGetPicture = reinterpret_cast<SusieGetPicture>(entry("GetPicture"));
}

void TSpi::FreeSpi() {
    if (FModule)
        FreeLibrary(FModule);
    FModule = nullptr;
}

int TSpi::GetPluginInfo(int infono, char* buf, int buflen) {
    if (!PluginLoaded()) {
        ReportNotLoaded("GetPluginInfo");
        return 0;
    }
    return FGetPluginInfo ? FGetPluginInfo(infono, buf, buflen) : 0;
}

int TSpi::IsSupported(char* filename, unsigned long dw) {
    if (!PluginLoaded()) {
        ReportNotLoaded("IsSpported");
        return 0;
    }
    return FIsSupported ? FIsSupported(filename, dw) : 0;
}

int TSpi::GetPictureInfo(char* buf, long len, unsigned int flag, PictureInfo* lpInfo) {
    if (!PluginLoaded()) {
        ReportNotLoaded("GetPictureInfo");
        return -1;
    }
    return FGetPictureInfo ? FGetPictureInfo(buf, len, flag, lpInfo) : -1;
}

int TSpi::GetPicture(char* buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                     SusieProgressCallback lpPrgressCallback, long lData) {
    if (!PluginLoaded()) {
        ReportNotLoaded("GetPicture");
        return -1;
    }
    return FGetPicture ? FGetPicture(buf, len, flag, pHBInfo, pHBm, lpPrgressCallback, lData) : -1;
}

int TSpi::GetBitmap(TBitmap* bitmap, const std::wstring& fileName, int* bitCount) {
    TPluginInput input(fileName);
    // Plug-ins are given the file's first bytes: some fail on a file handle.
    TFileHead head{};
    if (!input.ReadBytes() || !input.ReadHead(head))
        return SPI_FILE_READ_ERROR;
    if (IsSupported(input.Name(), reinterpret_cast<unsigned long>(head.data())) == 0)
        return SPI_NOT_SUPPORT;
    HLOCAL info = nullptr;
    HLOCAL pixels = nullptr;
    const int result =
        GetPicture(input.Buffer(), input.Length(), input.Flag(), &info, &pixels, nullptr, 0);
    if (result != SPI_SUCCESS)
        return result;
    const TPictureBlocks blocks(info, pixels);
    BitmapFileLayout layout;
    if (!CopyPicture(*bitmap, blocks, layout))
        return SPI_OUT_OF_ORDER;
    if (bitCount)
        *bitCount = layout.BitCount;
    return SPI_SUCCESS;
}

int TSpi::GetPictureInfo(const std::wstring& fileName, PictureInfo* lpInfo) {
    TPluginInput input(fileName);
    if (!input.ReadBytes())
        return SPI_FILE_READ_ERROR;
    return GetPictureInfo(input.Buffer(), input.Length(), input.Flag(), lpInfo);
}

namespace Spi {
void Register() {
    RegisterComponent("Zelk", "TSpi", [](TComponent* owner) { return new TSpi(owner); });
}
} // namespace Spi
