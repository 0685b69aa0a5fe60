#pragma once

#include "controls/Control.h"

// A one-line text field. OnChange runs whenever its text changes, typed or set.
class TEdit : public TControl {
public:
    explicit TEdit(TComponent* owner);

    void SetText(const std::string& text) override;

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    bool Reflected(TMessage& message) override;
    virtual void Change();
};
