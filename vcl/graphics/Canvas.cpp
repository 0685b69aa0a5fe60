/*
 * Fills and stretches pictures on a DC that is fetched anew from the owner's callback for each
 * operation, so no DC is stored here. Both stretching methods go through HalftoneHandle, which
 * prepares the target first.
 */
#include "graphics/Canvas.h"
#include "graphics/Bitmap.h"
#include "sysutils/Exceptions.h"
#include <utility>

void TBrush::SetColor(COLORREF color) {
    if (color != color_) {
        color_ = color;
        handle_.reset();
    }
}

// After a failed creation handle_ stays empty, so the next call tries again.
HBRUSH TBrush::Handle() {
    if (!handle_) {
        handle_.reset(CreateSolidBrush(color_));
        if (!handle_)
            RaiseLastOSError("CreateSolidBrush");
    }
    return handle_.get();
}

TCanvas::TCanvas(std::function<HDC()> handleNeeded) : handleNeeded_(std::move(handleNeeded)) {}

void TCanvas::FillRect(const TRect& rect) {
    const RECT area = rect.ToRECT();
    ::FillRect(Handle(), &area, brush_.Handle());
}

HDC TCanvas::HalftoneHandle() {
    const HDC target = Handle();
    // Halftoning needs the brush origin set again after the mode.
    SetStretchBltMode(target, HALFTONE);
    SetBrushOrgEx(target, 0, 0, nullptr);
    return target;
}

void TCanvas::StretchDraw(const TRect& rect, TBitmap& source) {
    // An empty bitmap has no pixels to select into a DC, so this returns before its canvas is
    // asked for one.
    if (source.Width() == 0 || source.Height() == 0)
        return;
    StretchBlt(HalftoneHandle(), rect.Left, rect.Top, rect.Width(), rect.Height(),
               source.Canvas().Handle(), 0, 0, source.Width(), source.Height(), SRCCOPY);
}

void TCanvas::StretchDraw(const TRect& rect, const BITMAPINFO* info, const void* rows, int width,
                          int height) {
    StretchDIBits(HalftoneHandle(), rect.Left, rect.Top, rect.Width(), rect.Height(), 0, 0, width,
                  height, rows, info, DIB_RGB_COLORS, SRCCOPY);
}
