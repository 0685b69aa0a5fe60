/*
 * Swaps the program's import slot for a library function while the object lives; if function or
 * slot is not found, nothing is changed.
 */
#include "ImportHook.h"
#include "ImportTable.h"

ImportHook::ImportHook(const char* library, const char* function, FARPROC replacement)
    : original_(GetProcAddress(GetModuleHandleA(library), function)) {
    slot_ = original_ ? TImportTable(GetModuleHandleA(nullptr)).Find(library, original_) : nullptr;
    if (slot_)
        TImportTable::Store(slot_, replacement);
}

ImportHook::~ImportHook() {
    if (slot_)
        TImportTable::Store(slot_, original_);
}
