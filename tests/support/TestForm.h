#pragma once

#include "forms/Form.h"
#include <functional>

// A form whose description a test gives as a function.
class TTestForm : public TForm {
public:
    explicit TTestForm(const std::function<void(TTestForm&)>& describe = {}) : TForm(nullptr) {
        SetBounds(100, 100, 400, 300);
        if (describe)
            LoadForm([&] { describe(*this); });
    }
};
