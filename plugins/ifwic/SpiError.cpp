/*
 * Turns a failed COM result into an SpiError and lets success pass.
 */
#include "SpiError.h"

void throwIfFailed(HRESULT hr, SusieResult failure) {
    if (SUCCEEDED(hr)) {
        return;
    }
    throw SpiError(hr == E_OUTOFMEMORY ? SPI_NO_MEMORY : failure);
}
