#pragma once

#include <utility>

// Runs a function when it goes out of scope, on every way out, errors included.
template <class F> class TScopeExit {
public:
    explicit TScopeExit(F f) : f_(std::move(f)) {}
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    ~TScopeExit() { f_(); }

private:
    F f_;
};
