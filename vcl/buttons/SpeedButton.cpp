/*
 * Draws a button and turns mouse messages into clicks. WndProc keeps the press in pressed_ while
 * the mouse is captured and calls Click on release; Click settles down_ through SetDown before the
 * base class acts. Paint reads both flags, so a change to either is followed by Invalidate. A
 * group has no object of its own: its members are found among the parent's controls.
 */
#include "sysutils/SysUtils.h"
#include "buttons/SpeedButton.h"
#include "sysutils/SysUtils.h"
#include "sysutils/Exceptions.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() {
    if (glyph_)
        DeleteObject(glyph_);
}

// Leaves out this button itself. Without a parent, or in group 0, action never runs, so a setting
// made before the button has a parent reaches no other button.
template <class F> void TSpeedButton::ForEachInGroup(F action) {
    if (!Parent() || groupIndex_ == 0)
        return;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* button = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)))
            if (button != this && button->groupIndex_ == groupIndex_)
                action(*button);
}

void TSpeedButton::SetGroupIndex(int groupIndex) {
    groupIndex_ = groupIndex;
    if (groupIndex_ == 0)
        SetDown(false);
}

void TSpeedButton::SetAllowAllUp(bool allowAllUp) {
    allowAllUp_ = allowAllUp;
    // Sets the field directly, because calling SetAllowAllUp on the others would make them call
    // back without end.
    ForEachInGroup([allowAllUp](TSpeedButton& button) { button.allowAllUp_ = allowAllUp; });
}

void TSpeedButton::SetDown(bool down) {
    if (groupIndex_ == 0)
        down = false;
    if (down == down_ || (down_ && !allowAllUp_))
        return;
    down_ = down;
    if (down_)
        ForEachInGroup([](TSpeedButton& button) {
            // SetDown(false) would refuse to raise the button while allowAllUp_ is off, so the
            // field is written here.
            button.down_ = false;
            button.Invalidate();
        });
    Invalidate();
}

void TSpeedButton::SetGlyph(const std::string& resourceName) {
    auto glyph =
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), TextToWide(resourceName).c_str(),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // The old glyph is freed only after this test, so a failed load leaves it in place.
    if (!glyph)
        RaiseLastOSError("LoadImage " + resourceName);
    if (glyph_)
        DeleteObject(glyph_);
    glyph_ = glyph;
    Invalidate();
}

void TSpeedButton::Click() {
    if (groupIndex_ != 0) {
        if (down_ && allowAllUp_)
            SetDown(false);
        else
            SetDown(true);
    }
    // Comes last, so that whatever it runs reads the new Down().
    TControl::Click();
}

bool TSpeedButton::CursorInside() const {
    POINT p;
    GetCursorPos(&p);
    return WindowFromPoint(p) == const_cast<TSpeedButton*>(this)->Handle();
}

bool TSpeedButton::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as this message, and it has to count as a press
    // too.
    case WM_LBUTTONDBLCLK:
        pressed_ = true;
        SetCapture(Handle());
        Invalidate();
        return true;
    case WM_LBUTTONUP: {
        const bool clicked = pressed_ && CursorInside();
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that case then finds no
        // press to cancel.
        pressed_ = false;
        if (GetCapture() == Handle())
            ReleaseCapture();
        Invalidate();
        if (clicked)
            Click();
        return true;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture in mid-press cancels it, so a later release is no click.
        if (pressed_) {
            pressed_ = false;
            Invalidate();
        }
        return false;
    default:
        return TCustomControl::WndProc(message);
    }
}

void TSpeedButton::Paint(HDC dc, const RECT&) {
    RECT face;
    GetClientRect(Handle(), &face);
    const bool sunken = down_ || pressed_;
    FillRect(dc, &face, GetSysColorBrush(down_ && !pressed_ ? COLOR_3DLIGHT : COLOR_BTNFACE));
    DrawEdge(dc, &face, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    DrawGlyph(dc, face, sunken ? 1 : 0);
}

void TSpeedButton::DrawGlyph(HDC dc, const RECT& face, int offset) {
    if (!glyph_)
        return;
    BITMAP info;
    GetObjectW(glyph_, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, glyph_);
    const COLORREF transparent = GetPixel(source, 0, info.bmHeight - 1);
    // A glyph 16 wide on a face 23 wide starts at 7 / 2 = 3, or at 4 when sunken, so it moves with
    // the face.
    const int x = (face.right - face.left - info.bmWidth) / 2 + offset;
    const int y = (face.bottom - face.top - info.bmHeight) / 2 + offset;
    TransparentBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, info.bmWidth, info.bmHeight,
                   transparent);
    // A bitmap cannot be deleted while it is selected into a device context, so the glyph is taken
    // out again.
    SelectObject(source, previous);
    DeleteDC(source);
}
