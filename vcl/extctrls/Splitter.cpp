/*
 * Resizes the left-aligned neighbour as the mouse drags the bar. Pressing the button records the
 * neighbour, its width and the cursor's position; each move works out the width from those
 * starting values, so rounding or clamping doesn't build up. Release or loss of the capture clears
 * dragged_, which marks a drag in progress.
 */
#include "extctrls/Splitter.h"
#include <algorithm>

TSplitter::TSplitter(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 3, 100);
    SetAlign(TAlign::Left);
}

void TSplitter::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.Cursor = LoadCursorA(nullptr, IDC_SIZEWE);
}

// The left-aligned control whose right edge touches this splitter.
TControl* TSplitter::ResizedControl() const {
    if (!Parent())
        return nullptr;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* control = Parent()->Controls(i);
        if (control != this && control->Visible() && control->Align() == TAlign::Left &&
            control->BoundsRect().Right == Left())
            return control;
    }
    return nullptr;
}

void TSplitter::Drag(int screenX) {
    // Keep room for the splitter and for the control that fills the rest.
    const int room = Parent()->ClientWidth() - Width() - minSize_;
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires. From width 100 at x 500, moving to 460 gives 60, and moving to 400 gives 0, raised
    // to a minimum of 30.
    const int width =
        std::clamp(dragStartWidth_ + screenX - dragStartX_, minSize_, std::max(minSize_, room));
    dragged_->SetWidth(width);
}

bool TSplitter::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_LBUTTONDOWN: {
        dragged_ = ResizedControl();
        if (!dragged_)
            return false;
        POINT p;
        // Screen coordinates stay comparable even when the splitter itself moves during the drag.
        GetCursorPos(&p);
        dragStartX_ = p.x;
        dragStartWidth_ = dragged_->Width();
        SetCapture(Handle());
        return true;
    }
    case WM_MOUSEMOVE:
        if (dragged_ && GetCapture() == Handle()) {
            POINT p;
            GetCursorPos(&p);
            Drag(p.x);
        }
        return false;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // ReleaseCapture sends WM_CAPTURECHANGED back into this case; by then the capture is gone,
        // so the nested call only clears dragged_.
        if (dragged_ && GetCapture() == Handle())
            ReleaseCapture();
        dragged_ = nullptr;
        return false;
    default:
        return TControl::WndProc(message);
    }
}
