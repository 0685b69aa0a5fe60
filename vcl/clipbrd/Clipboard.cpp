/*
 * Copies a bitmap to the system clipboard as a packed DIB, with a palette when the picture has a
 * colour table. Assign builds both in memory first and only then opens and empties the clipboard,
 * so a picture that cannot be converted costs the user nothing. Each handle is freed here until
 * SetClipboardData has accepted it.
 */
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

// The picture as a packed DIB, rows from the bottom up as most readers
// expect: the header, the colour table of a picture of 8 bits or fewer, the rows.
TGlobalBlock PackedDib(TBitmap& picture, DibInfo& info) {
    DIBSECTION section{};
    HBITMAP handle = picture.Handle();
    if (!GetObjectW(handle, sizeof section, &section))
        RaiseLastOSError("GetObject");
    info = DibInfo{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = picture.Width();
    // A positive height is what makes GetDIBits deliver the rows bottom up.
    info.header.biHeight = picture.Height();
    info.header.biPlanes = 1;
    info.header.biBitCount = section.dsBmih.biBitCount;
    info.header.biCompression = BI_RGB;
    // A depth of 4 bits gives 1 << 4 = 16 colours and 8 bits give 256; above 8 the pixels hold
    // their colours themselves and there is no table.
    const int colours = info.header.biBitCount <= 8 ? 1 << info.header.biBitCount : 0;
    const size_t pixelSize = DibRowSize(picture.Width(), info.header.biBitCount) * picture.Height();
    const size_t headerSize = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);

    TGlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, headerSize + pixelSize));
    if (!block)
        RaiseLastOSError("GlobalAlloc");
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block.get()));
    const TScopeExit unlock([&] { GlobalUnlock(block.get()); });
    HDC screen = GetDC(nullptr);
    // Besides the rows, this fills the colour table in info, which the copy below and PaletteOf
    // rely on.
    const int rows = GetDIBits(screen, handle, 0, static_cast<UINT>(picture.Height()),
                               bytes + headerSize, info.Get(), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != picture.Height())
        RaiseLastOSError("GetDIBits");
    // GetDIBits writes the header back as it sees it; readers are told the
    // table's length and the rows' size.
    info.header.biClrUsed = colours;
    info.header.biSizeImage = static_cast<DWORD>(pixelSize);
    // Fills exactly the space before the rows: at 8 bits a header of 40 bytes and 256 entries of
    // 4, 1064 in all.
    std::memcpy(bytes, &info, headerSize);
    return block;
}

TGdiObject<HPALETTE> PaletteOf(const DibInfo& info) {
    const DWORD count = info.header.biClrUsed;
    // LOGPALETTE already contains one entry, so this is one more than needed.
    std::vector<unsigned char> storage(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    for (DWORD i = 0; i < count; ++i) {
        const RGBQUAD& colour = info.colors[i];
        // Copied field by field because RGBQUAD stores blue first and PALETTEENTRY red first.
        palette->palPalEntry[i] = PALETTEENTRY{colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 0};
    }
    TGdiObject<HPALETTE> handle(CreatePalette(palette));
    if (!handle)
        RaiseLastOSError("CreatePalette");
    return handle;
}

// Hands the data to the clipboard, which owns it from then on.
template <class Handle> void Place(UINT format, Handle& data) {
    if (!SetClipboardData(format, data.get()))
        RaiseLastOSError("SetClipboardData");
    // Given up only after success: released earlier, a refused block would leak; kept, it would be
    // freed under the clipboard.
    data.release();
}
} // namespace

TClipboard::~TClipboard() {
    if (owner_)
        DestroyWindow(owner_);
}

HWND TClipboard::Owner() {
    // A message-only window, made on first use and never shown. EmptyClipboard makes the window
    // that opened the clipboard its owner, and with none SetClipboardData fails.
    if (!owner_) {
        owner_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        if (!owner_)
            RaiseLastOSError("CreateWindowEx");
    }
    return owner_;
}

void TClipboard::Assign(TBitmap& picture) {
    if (picture.Width() == 0 || picture.Height() == 0)
        throw EInvalidOperation("空の画像はクリップボードに置けません");
    DibInfo info;
    TGlobalBlock dib = PackedDib(picture, info);
    TGdiObject<HPALETTE> palette;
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
