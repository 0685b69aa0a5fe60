#pragma once

#include "controls/CustomControl.h"
#include "graphics/Bitmap.h"

// A picture on a form. Stretched, it fills the control: smoothed
// (halftoning) where the control is smaller than the picture, pixel for
// pixel as blocks where it is larger. Only what needs painting is drawn, and
// the smaller copy is made once for each size.
class TImage : public TCustomControl {
public:
    explicit TImage(TComponent* owner);

    const TBitmap& Picture() const { return picture_; }
    // The image takes the picture over, without a copy of its pixels; the
    // bitmap given is left empty, free to be used again.
    void TakePicture(TBitmap& picture);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TRect PictureRect() const;
    void Paint(HDC dc, const RECT& area) override;
    // The picture at the size it is drawn, when that is smaller; null when
    // the copy cannot be had.
    TBitmap* Reduced(const TRect& target);

    TBitmap picture_;
    TBitmap reduced_;
    bool stretch_ = false;
};
