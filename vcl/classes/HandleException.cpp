#include "classes/HandleException.h"

TExceptionHandler ApplicationHandleException = nullptr;

void HandleCallbackError(std::exception_ptr error) noexcept {
    try {
        if (ApplicationHandleException)
            ApplicationHandleException(error);
    } catch (...) {
        // Showing the error failed too; nothing more can be done here.
    }
}
