/*
 * Wraps the Windows button and runs Click both for its own click notice and for Enter or Esc
 * passed to DialogKey.
 */
#include "stdctrls/Button.h"

TButton::TButton(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::SetDefault(bool isDefault) {
    default_ = isDefault;
    // Without a window the flag is enough, as CreateParams reads it later.
    if (HandleAllocated())
        Perform(BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = "BUTTON";
    params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

bool TButton::Reflected(TMessage& message) {
    if (message.Msg != WM_COMMAND || HIWORD(message.WParam) != BN_CLICKED)
        return false;
    Click();
    return true;
}

bool TButton::Active() const {
    if (Focused())
        return true;
    // Another button with the focus takes Enter from the default one.
    return default_ && !dynamic_cast<const TButton*>(FromHandle(GetFocus()));
}

bool TButton::DialogKey(WORD key) {
    const bool pressed = key == VK_RETURN ? Active() : key == VK_ESCAPE && cancel_;
    // A disabled or hidden button leaves the key unused.
    if (!pressed || !HandleAllocated() || !IsWindowEnabled(Handle()) ||
        !IsWindowVisible(Handle()))
        return false;
    Click();
    return true;
}
