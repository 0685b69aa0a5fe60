#pragma once

#include "controls/Control.h"

// An engraved line along the top of its rectangle.
class TBevel : public TControl {
public:
    explicit TBevel(TComponent* owner);

protected:
    void CreateParams(TCreateParams& params) override;
};
