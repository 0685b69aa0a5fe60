#pragma once

#include <unknwn.h>

// Owns one reference to a COM object.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(ComPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr& operator=(ComPtr&&) = delete;
    ~ComPtr() { reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }

    // For the functions that hand out a new reference through a T**.
    T** put() {
        reset();
        return &object_;
    }

    void reset() {
        if (object_) {
            object_->Release();
            object_ = nullptr;
        }
    }

private:
    T* object_ = nullptr;
};
