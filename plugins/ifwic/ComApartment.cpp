#include "ComApartment.h"

#include <objbase.h>

// S_FALSE (already initialised the same way) also counts and must be balanced;
// RPC_E_CHANGED_MODE means the host chose another model, which serves as well.
ComApartment::ComApartment()
    : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    if (entered_) {
        CoUninitialize();
    }
}
