/*
 * Passes progress to the host's callback and turns a nonzero answer into an exception.
 */
#include "Progress.h"
#include "SpiError.h"

void Progress::report(UINT done, UINT total) const {
    if (callback_ && callback_(static_cast<int>(done), static_cast<int>(total), data_) != 0) {
        throw SpiError(SPI_ABORT);
    }
}
