/*
 * Turns the bevel choice into extended window styles, which CreateParams reads whenever the window
 * is created.
 */
#include "extctrls/Panel.h"

TPanel::TPanel(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    bevelOuter_ = bevel;
    // The styles are applied at creation, so a new bevel needs a new window.
    RecreateWnd();
}

void TPanel::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    // Tab moves on into the controls on the panel.
    params.ExStyle |= WS_EX_CONTROLPARENT;
    switch (bevelOuter_) {
    case TBevelCut::Raised:
        params.ExStyle |= WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
        break;
    case TBevelCut::Lowered:
        params.ExStyle |= WS_EX_STATICEDGE;
        break;
    case TBevelCut::None:
        break;
    }
}
