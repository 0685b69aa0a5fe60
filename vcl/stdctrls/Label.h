#pragma once

#include "controls/Control.h"

// A line of text that names the control beside it.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }

protected:
    void CreateParams(TCreateParams& params) override;
};
