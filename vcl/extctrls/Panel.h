/*
 * Declares a container whose outer bevel is raised by default and takes effect through the styles
 * its window is created with.
 */
#pragma once

#include "controls/Control.h"

enum class TBevelCut { None, Lowered, Raised };

// A plain container for other controls.
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* owner);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut bevel);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TBevelCut bevelOuter_ = TBevelCut::Raised;
};
