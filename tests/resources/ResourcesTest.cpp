/*
 * Checks the bitmaps and the icon linked into the running executable, reading them back through
 * the Windows resource and GDI calls. The glyph test looks at size, depth and the corner pixel
 * that sets transparency; the icon test makes sure that both sizes are stored images.
 */
#include <windows.h>
#include <gtest/gtest.h>

namespace {

// The toolbar draws a glyph's bottom-left pixel colour transparently: olive.
const COLORREF kTransparent = RGB(128, 128, 0);

const char* const kGlyphs[] = {
    "GLYPH_READ",     "GLYPH_STOP",     "GLYPH_ICON",     "GLYPH_REPORT", "GLYPH_SORTNAME",
    "GLYPH_SORTTYPE", "GLYPH_SORTSIZE", "GLYPH_SORTDATE", "GLYPH_SORTUP", "GLYPH_SORTDOWN",
};

} // namespace

// LR_CREATEDIBSECTION keeps the resource's own 4 bits per pixel and lets GetObjectA fill a whole
// DIBSECTION. A plain load would take on the screen's depth.
TEST(Resources, GlyphsAreSixteenColourTwentyPixelBitmaps) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    const HDC dc = CreateCompatibleDC(nullptr);
    for (const char* name : kGlyphs) {
        SCOPED_TRACE(name);
        auto bitmap = static_cast<HBITMAP>(
            LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION dib{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
        EXPECT_EQ(dib.dsBm.bmWidth, 20);
        EXPECT_EQ(dib.dsBm.bmHeight, 20);
        EXPECT_EQ(dib.dsBm.bmBitsPixel, 4);
        const HGDIOBJ previous = SelectObject(dc, bitmap);
        // GetPixel counts from the top, so the bottom-left pixel is at y = 19.
        EXPECT_EQ(GetPixel(dc, 0, dib.dsBm.bmHeight - 1), kTransparent);
        // A bitmap can't be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
}

TEST(Resources, IconHasItsOwnSixteenAndThirtyTwoPixelImages) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    const HRSRC group = FindResourceA(instance, "MAINICON", RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    auto directory = static_cast<PBYTE>(LockResource(LoadResource(instance, group)));
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        // The image picked for this size must be that size, not one to be scaled.
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        const HRSRC image = FindResourceA(instance, MAKEINTRESOURCEA(id), RT_ICON);
        ASSERT_NE(image, nullptr);
        auto header =
            static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(instance, image)));
        // Only the width is compared: an icon's biHeight covers both colour and mask rows and is
        // twice the size.
        EXPECT_EQ(header->biWidth, size);
        auto icon = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, size, size, 0));
        EXPECT_NE(icon, nullptr);
        DestroyIcon(icon);
    }
}
