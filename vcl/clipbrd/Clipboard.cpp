#include "clipbrd/Clipboard.h"
#include "classes/ScopeExit.h"
#include "graphics/Bitmap.h"
#include "sysutils/Exceptions.h"
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct GlobalFreer {
    void operator()(void* block) const { GlobalFree(block); }
};
using TGlobalBlock = std::unique_ptr<void, GlobalFreer>;

struct PaletteDeleter {
    void operator()(HPALETTE palette) const { DeleteObject(palette); }
};
using TPaletteHandle = std::unique_ptr<std::remove_pointer_t<HPALETTE>, PaletteDeleter>;

// A BITMAPINFO with room for the largest colour table.
struct DibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// The picture as a packed DIB, rows from the bottom up as most readers
// expect: the header, the colour table of a picture of 8 bits or fewer, the rows.
TGlobalBlock PackedDib(TBitmap& picture, DibHeader& info) {
    DIBSECTION section{};
    HBITMAP handle = picture.Handle();
    if (!GetObjectA(handle, sizeof section, &section))
        RaiseLastOSError("GetObject");
    info = DibHeader{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = picture.Width();
    info.header.biHeight = picture.Height();
    info.header.biPlanes = 1;
    info.header.biBitCount = section.dsBmih.biBitCount;
    info.header.biCompression = BI_RGB;
    const int colours = info.header.biBitCount <= 8 ? 1 << info.header.biBitCount : 0;
    const size_t rowSize =
        (static_cast<size_t>(picture.Width()) * info.header.biBitCount + 31) / 32 * 4;
    const size_t pixelSize = rowSize * picture.Height();
    const size_t headerSize = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);

    TGlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, headerSize + pixelSize));
    if (!block)
        RaiseLastOSError("GlobalAlloc");
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block.get()));
    const TScopeExit unlock([&] { GlobalUnlock(block.get()); });
    HDC screen = GetDC(nullptr);
    const int rows =
        GetDIBits(screen, handle, 0, static_cast<UINT>(picture.Height()), bytes + headerSize,
                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != picture.Height())
        RaiseLastOSError("GetDIBits");
    // GetDIBits writes the header back as it sees it; readers are told the
    // table's length and the rows' size.
    info.header.biClrUsed = colours;
    info.header.biSizeImage = static_cast<DWORD>(pixelSize);
    std::memcpy(bytes, &info, headerSize);
    return block;
}

TPaletteHandle PaletteOf(const DibHeader& info) {
    const DWORD count = info.header.biClrUsed;
    std::vector<unsigned char> storage(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    for (DWORD i = 0; i < count; ++i) {
        const RGBQUAD& colour = info.colors[i];
        palette->palPalEntry[i] = PALETTEENTRY{colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 0};
    }
    TPaletteHandle handle(CreatePalette(palette));
    if (!handle)
        RaiseLastOSError("CreatePalette");
    return handle;
}

// Hands the data to the clipboard, which owns it from then on.
template <class Handle> void Place(UINT format, Handle& data) {
    if (!SetClipboardData(format, data.get()))
        RaiseLastOSError("SetClipboardData");
    data.release();
}
} // namespace

TClipboard::~TClipboard() {
    if (owner_)
        DestroyWindow(owner_);
}

HWND TClipboard::Owner() {
    if (!owner_) {
        owner_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        if (!owner_)
            RaiseLastOSError("CreateWindowEx");
    }
    return owner_;
}

void TClipboard::Assign(TBitmap& picture) {
    if (picture.Width() == 0 || picture.Height() == 0)
        throw EInvalidOperation("空の画像はクリップボードに置けません");
    DibHeader info;
    TGlobalBlock dib = PackedDib(picture, info);
    TPaletteHandle palette;
    if (info.header.biClrUsed > 0)
        palette = PaletteOf(info);
    if (!OpenClipboard(Owner()))
        RaiseLastOSError("クリップボードを開けません");
    const TScopeExit close([] { CloseClipboard(); });
    if (!EmptyClipboard())
        RaiseLastOSError("EmptyClipboard");
    Place(CF_DIB, dib);
    if (palette)
        Place(CF_PALETTE, palette);
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
