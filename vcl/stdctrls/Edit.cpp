/*
 * Wraps the Windows edit field and brings typed and set text together in Change.
 */
#include "stdctrls/Edit.h"

TEdit::TEdit(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
}

void TEdit::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = "EDIT";
    params.Style |= ES_AUTOHSCROLL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::SetText(const std::string& text) {
    TControl::SetText(text);
    // A window tells of the change itself.
    if (!HandleAllocated())
        Change();
}

bool TEdit::Reflected(TMessage& message) {
    // The high word of WParam holds the notice code; other notices are left unhandled.
    if (message.Msg != WM_COMMAND || HIWORD(message.WParam) != EN_CHANGE)
        return false;
    Change();
    return true;
}

void TEdit::Change() {
    // Text set while the component is loading does not run the handler.
    if (OnChange && !IsLoading())
        OnChange(this);
}
