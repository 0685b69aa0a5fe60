#pragma once

#include "../Susie.h"

// Thrown inside the plug-in to end a call with one of the interface's results.
class SpiError {
public:
    explicit SpiError(SusieResult result) : result_(result) {}
    SusieResult result() const { return result_; }

private:
    SusieResult result_;
};

// Throws SpiError(failure) when hr failed; running out of memory is always SPI_NO_MEMORY.
void throwIfFailed(HRESULT hr, SusieResult failure);
