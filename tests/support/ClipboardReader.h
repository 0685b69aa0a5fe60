#pragma once

#include <string>
#include <vector>
#include <windows.h>

// What any program finds on the clipboard: the picture in the standard
// bitmap format, which other formats are offered, and text.
struct ClipboardContents {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;
    std::vector<unsigned char> rows;
    bool bitmap = false;
    bool palette = false;
    std::string text;

    bool HasPicture() const { return header.biWidth > 0 && header.biHeight != 0; }
    // The colour at (x, y), y counting from the top, of a picture of 8, 24 or 32 bits.
    COLORREF Pixel(int x, int y) const;
};

ClipboardContents ReadClipboard();
// Puts a text on the clipboard in place of what it held.
void PutClipboardText(const std::string& text);
