#pragma once

#include "controls/Control.h"

// Keeps a control from painting while many changes are made to it, also
// when an error ends them early. Show paints what changed so far, and the
// control paints as usual until Hold keeps it from painting again.
class TUpdateBatch {
public:
    explicit TUpdateBatch(TControl& control) : control_(control) { Hold(); }
    TUpdateBatch(const TUpdateBatch&) = delete;
    TUpdateBatch& operator=(const TUpdateBatch&) = delete;
    ~TUpdateBatch() {
        if (held_)
            control_.EndUpdate();
    }

    bool Held() const { return held_; }
    void Hold() {
        if (!held_)
            control_.BeginUpdate();
        held_ = true;
    }
    // The control paints now, not when drawing is turned off again.
    void Show() {
        if (!held_)
            return;
        held_ = false;
        control_.EndUpdate();
        control_.Update();
    }

private:
    TControl& control_;
    bool held_ = false;
};
