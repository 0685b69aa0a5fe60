#include "ImportHook.h"

namespace {
void Store(FARPROC* slot, FARPROC value) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// The program's import table entry that holds the function's address.
FARPROC* FindSlot(const char* library, FARPROC function) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), library) != 0)
            continue;
        for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
             thunk->u1.Function; ++thunk) {
            auto* slot = reinterpret_cast<FARPROC*>(&thunk->u1.Function);
            if (*slot == function)
                return slot;
        }
    }
    return nullptr;
}
} // namespace

ImportHook::ImportHook(const char* library, const char* function, FARPROC replacement)
    : original_(GetProcAddress(GetModuleHandleA(library), function)) {
    slot_ = original_ ? FindSlot(library, original_) : nullptr;
    if (slot_)
        Store(slot_, replacement);
}

ImportHook::~ImportHook() {
    if (slot_)
        Store(slot_, original_);
}
