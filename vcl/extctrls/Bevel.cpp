/*
 * Leaves the drawing to the system's STATIC class, which paints the etched line from its style.
 */
#include "extctrls/Bevel.h"

TBevel::TBevel(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 50, 50);
}

void TBevel::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = "STATIC";
    params.Style |= SS_ETCHEDHORZ;
    params.Style &= ~WS_CLIPCHILDREN;
}
