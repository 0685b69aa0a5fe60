/*
 * Copies what the clipboard offers into a ClipboardContents, reads single pixels out of that copy,
 * and puts text on the clipboard. The copy is taken while the clipboard is open, so Pixel works
 * after it has closed.
 */
#include "ClipboardReader.h"
#include <cstdlib>
#include <cstring>

COLORREF ClipboardContents::Pixel(int x, int y) const {
    const int height = std::abs(header.biHeight);
    const size_t rowSize = (static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    // A positive height means the bottom row is stored first.
    const int row = header.biHeight > 0 ? height - 1 - y : y;
    const unsigned char* pixel = &rows.at(rowSize * row + x * header.biBitCount / 8);
    if (header.biBitCount == 8) {
        const RGBQUAD& colour = colours.at(*pixel);
        return RGB(colour.rgbRed, colour.rgbGreen, colour.rgbBlue);
    }
    return RGB(pixel[2], pixel[1], pixel[0]);
}

ClipboardContents ReadClipboard() {
    ClipboardContents found;
    // A clipboard that cannot be opened gives the same empty result as one without a picture or
    // text.
    if (!OpenClipboard(nullptr))
        return found;
    found.bitmap = GetClipboardData(CF_BITMAP) != nullptr;
    found.palette = IsClipboardFormatAvailable(CF_PALETTE) != 0;
    if (HANDLE dib = GetClipboardData(CF_DIB)) {
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(dib));
        std::memcpy(&found.header, bytes, sizeof found.header);
        // The table starts right after the header and the rows right after the table; a zero
        // biClrUsed or biSizeImage leaves its vector empty.
        const auto* colours = reinterpret_cast<const RGBQUAD*>(bytes + found.header.biSize);
        found.colours.assign(colours, colours + found.header.biClrUsed);
        const auto* rows = reinterpret_cast<const unsigned char*>(colours + found.header.biClrUsed);
        found.rows.assign(rows, rows + found.header.biSizeImage);
        GlobalUnlock(dib);
    }
    if (HANDLE text = GetClipboardData(CF_TEXT)) {
        found.text = static_cast<const char*>(GlobalLock(text));
        GlobalUnlock(text);
    }
    CloseClipboard();
    return found;
}

void PutClipboardText(const std::string& text) {
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    // SetClipboardData needs movable memory, and the extra byte holds the terminating zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}
