#pragma once

#include "classes/Component.h"
#include <functional>

// A component that another one points to (a control's popup menu, a form's
// menu): forgotten when it is freed, and OnFreed runs then.
template <class T> class TComponentRef : private TComponent {
public:
    TComponentRef() : TComponent(nullptr) {}
    ~TComponentRef() override { Set(nullptr); }

    T* Get() const { return target_; }
    operator T*() const { return target_; }
    T* operator->() const { return target_; }
    void Set(T* target) {
        if (target_)
            target_->RemoveFreeNotification(this);
        target_ = target;
        if (target_)
            target_->FreeNotification(this);
    }

    std::function<void()> OnFreed;

private:
    void Notification(TComponent* component) override {
        if (component != target_)
            return;
        target_ = nullptr;
        if (OnFreed)
            OnFreed();
    }

    T* target_ = nullptr;
};
