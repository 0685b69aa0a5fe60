/*
 * Shows left-aligned text through the Windows static control, without becoming a tab stop itself.
 */
#include "stdctrls/Label.h"

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 65, 13);
}

void TLabel::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = "STATIC";
    params.Style |= SS_LEFT;
}
