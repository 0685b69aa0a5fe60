#pragma once

#include "controls/Control.h"

// A push button. Enter presses the default button (or the button that has
// the focus), Esc the cancel button.
class TButton : public TControl {
public:
    explicit TButton(TComponent* owner);

    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }
    bool Default() const { return default_; }
    void SetDefault(bool isDefault);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool cancel) { cancel_ = cancel; }

    // Presses the button as a click would.
    using TControl::Click;
    bool DialogKey(WORD key) override;

protected:
    void CreateParams(TCreateParams& params) override;
    bool Reflected(TMessage& message) override;

private:
    // Whether Enter presses this button now.
    bool Active() const;

    bool default_ = false;
    bool cancel_ = false;
};
