/*
 * Paints a bitmap at its own size or stretched over the control. Paint picks one of three ways: a
 * plain copy at equal size, a copy from a cached reduction when the target is smaller, or a direct
 * stretch otherwise. The cache is checked by size alone, so whatever replaces the picture must
 * also empty it.
 */
#include "extctrls/Image.h"
#include "sysutils/Exceptions.h"

TImage::TImage(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 105, 105);
}

void TImage::TakePicture(TBitmap& picture) {
    // Emptied before the swap, so the caller gets back an empty bitmap and not the old picture.
    picture_.Assign(TBitmap());
    picture_.Swap(picture);
    reduced_.Assign(TBitmap());
    Invalidate();
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    Invalidate();
}

void TImage::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // A stretched picture changes all over with the size.
    params.ClassStyle |= CS_HREDRAW | CS_VREDRAW;
}

TRect TImage::PictureRect() const {
    if (stretch_)
        return TRect{0, 0, Width(), Height()};
    return TRect{0, 0, picture_.Width(), picture_.Height()};
}

void TImage::Paint(HDC dc, const RECT& area) {
    const TRect target = PictureRect();
    const RECT drawn = target.ToRECT();
    RECT inside;
    // The background is filled only if the area reaches beyond the picture: with a picture 100
    // wide, an area from 90 to 120 is filled first and then partly covered. The call also sets the
    // rectangle that the copy below uses.
    if (!IntersectRect(&inside, &area, &drawn) || !EqualRect(&inside, &area))
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (picture_.Width() == 0 || picture_.Height() == 0 || target.Width() <= 0 ||
        target.Height() <= 0)
        return;
    const bool same = target.Width() == picture_.Width() && target.Height() == picture_.Height();
    // Neither side may be larger. A 200x100 picture reduces to 100x50, but a 100x150 target is
    // stretched directly.
    const bool smaller =
        !same && target.Width() <= picture_.Width() && target.Height() <= picture_.Height();
    // Frees the cached copy once the size no longer calls for it.
    if (!smaller)
        reduced_.Assign(TBitmap());
    // A null from Reduced falls through to the direct stretch below.
    if (TBitmap* source = same ? &picture_ : smaller ? Reduced(target) : nullptr) {
        BitBlt(dc, inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top,
               source->Canvas().Handle(), inside.left, inside.top, SRCCOPY);
        return;
    }
    // The device context clips the stretch to the area being painted.
    SetStretchBltMode(dc, smaller ? HALFTONE : COLORONCOLOR);
    // Windows asks for the brush origin to be set again after HALFTONE is chosen, or the pattern
    // may be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, target.Width(), target.Height(), picture_.Canvas().Handle(), 0, 0,
               picture_.Width(), picture_.Height(), SRCCOPY);
}

TBitmap* TImage::Reduced(const TRect& target) {
    if (reduced_.Width() == target.Width() && reduced_.Height() == target.Height())
        return &reduced_;
    try {
        // The old copy goes first, so the two never take up memory together.
        reduced_.Assign(TBitmap());
        reduced_.SetSize(target.Width(), target.Height());
        reduced_.Canvas().StretchDraw(target, picture_);
        return &reduced_;
    } catch (const Exception&) {
        // Without memory for the copy the picture is scaled as it is painted.
        reduced_.Assign(TBitmap());
        return nullptr;
    }
}
