#pragma once

#include <exception>

// Where an error goes that an event handler let out into a window procedure:
// the application sets it at start-up and shows the error to the user. A plain
// pointer, so that it holds its value whatever order the program starts in.
using TExceptionHandler = void (*)(std::exception_ptr error);
extern TExceptionHandler ApplicationHandleException;

// Hands an error to ApplicationHandleException; without one it is dropped,
// for it must not cross the frames of Windows.
void HandleCallbackError(std::exception_ptr error) noexcept;

// Keeps the first error of a callback that Windows calls in the middle of one
// of our own calls (a sort comparison, an enumeration), so that the call can
// raise it once Windows has returned.
class TCallbackErrors {
public:
    // Runs body; if it throws, keeps the error and answers failed instead.
    template <class Body, class Result> Result Run(Body&& body, Result failed) noexcept {
        try {
            return body();
        } catch (...) {
            if (!first_)
                first_ = std::current_exception();
            return failed;
        }
    }
    void RaiseIfAny() const {
        if (first_)
            std::rethrow_exception(first_);
    }

private:
    std::exception_ptr first_;
};
