#pragma once

#include "classes/Object.h"
#include "classes/Types.h"
#include <functional>
#include <memory>
#include <type_traits>
#include <windows.h>

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};

// Owns a GDI object (HBRUSH, HBITMAP, ...); it must not be selected into a DC when it goes.
template <class Handle>
using TGdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;

// A solid brush; the GDI brush is made when first asked for and remade after a change.
class TBrush {
public:
    COLORREF Color() const { return color_; }
    void SetColor(COLORREF color);
    HBRUSH Handle();

private:
    COLORREF color_ = RGB(255, 255, 255);
    TGdiObject<HBRUSH> handle_;
};

class TBitmap;

// Drawing on a device context that its owner provides.
class TCanvas : public TObject {
public:
    // handleNeeded gives the DC, ready for drawing, each time the canvas needs it.
    explicit TCanvas(std::function<HDC()> handleNeeded);

    HDC Handle() { return handleNeeded_(); }
    TBrush& Brush() { return brush_; }

    void FillRect(const TRect& rect);
    // Scales the whole of source into rect, smoothed by halftoning.
    void StretchDraw(const TRect& rect, TBitmap& source);
    // The same for the rows of a device-independent bitmap of that size,
    // described by info.
    void StretchDraw(const TRect& rect, const BITMAPINFO* info, const void* rows, int width,
                     int height);

private:
    // The DC, set to halftone what it stretches.
    HDC HalftoneHandle();

    std::function<HDC()> handleNeeded_;
    TBrush brush_;
};
