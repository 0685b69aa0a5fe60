#pragma once

#include "controls/Control.h"

// A bar between aligned controls; dragging it resizes the control before it.
class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* owner);
    int MinSize() const { return minSize_; }
    void SetMinSize(int minSize) { minSize_ = minSize; }

protected:
    void CreateParams(TCreateParams& params) override;
    bool WndProc(TMessage& message) override;

private:
    TControl* ResizedControl() const;
    void Drag(int screenX);

    int minSize_ = 30;
    TControl* dragged_ = nullptr;
    int dragStartX_ = 0;
    int dragStartWidth_ = 0;
};
