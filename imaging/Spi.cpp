#include "Spi.h"
#include "classes/ComponentPalette.h"
#include "dialogs/Dialogs.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapFileFormat.h"
#include "PictureBlocks.h"
#include <array>
#include <cstdlib>

namespace {
// The first bytes of a file, zero-filled past its end, as IsSupported takes them.
using TFileHead = std::array<char, 2048>;

bool ReadHead(const std::string& fileName, TFileHead& head) {
    const HFILE file = _lopen(fileName.c_str(), OF_READ | OF_SHARE_DENY_NONE);
    if (file == HFILE_ERROR)
        return false;
    _lread(file, head.data(), static_cast<UINT>(head.size()));
    _lclose(file);
    return true;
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

int TSpi::GetBitmap(TBitmap* bitmap, const std::string& fileName, int* bitCount) {
    // Plug-ins are given the file's first bytes: some fail on a file handle.
    TFileHead head{};
    if (!ReadHead(fileName, head))
        return SPI_FILE_READ_ERROR;
    std::string name = fileName;
    if (IsSupported(name.data(), reinterpret_cast<unsigned long>(head.data())) == 0)
        return SPI_NOT_SUPPORT;
    HLOCAL info = nullptr;
    HLOCAL pixels = nullptr;
    const int result = GetPicture(name.data(), 0, 0, &info, &pixels, nullptr, 0);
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

namespace Spi {
void Register() {
    RegisterComponent("Zelk", "TSpi", [](TComponent* owner) { return new TSpi(owner); });
}
} // namespace Spi
