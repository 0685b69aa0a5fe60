#pragma once

#include "../Susie.h"

// The host's progress callback, which may be absent.
class Progress {
public:
    Progress(SusieProgressCallback callback, long data) : callback_(callback), data_(data) {}

    // Throws SpiError(SPI_ABORT) when the host answers that it wants to stop.
    void report(UINT done, UINT total) const;

private:
    SusieProgressCallback callback_;
    long data_;
};
