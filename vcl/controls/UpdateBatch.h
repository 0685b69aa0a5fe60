#pragma once

#include "controls/Control.h"

// Keeps a control from painting while many changes are made to it, also
// when an error ends them early; Flush shows what changed so far.
class TUpdateBatch {
public:
    explicit TUpdateBatch(TControl& control) : control_(control) { control_.BeginUpdate(); }
    TUpdateBatch(const TUpdateBatch&) = delete;
    TUpdateBatch& operator=(const TUpdateBatch&) = delete;
    ~TUpdateBatch() { control_.EndUpdate(); }

    void Flush() {
        control_.EndUpdate();
        control_.BeginUpdate();
    }

private:
    TControl& control_;
};
