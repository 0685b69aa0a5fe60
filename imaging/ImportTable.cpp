/*
 * Walks a loaded module's PE headers to its import descriptors and notes where each import slot
 * lies, so that a caller can find the slot of a function and put another address in it. The slots
 * and library names point into the module itself and hold only while it stays loaded.
 */
#include "ImportTable.h"

TImportTable::TImportTable(HMODULE module) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return;
    // A plug-in's headers are its author's: nothing outside its image is read.
    const DWORD imageSize = nt->OptionalHeader.SizeOfImage;
    // An address below base wraps to a huge offset and fails the first test. Subtracting keeps the
    // second from overflowing: in an image of 0x5000 bytes, 4 bytes at 0x4FFC pass, at 0x4FFE they
    // do not.
    const auto inImage = [&](const void* at, std::size_t size) {
        const auto offset = static_cast<std::size_t>(static_cast<const unsigned char*>(at) - base);
        return offset < imageSize && size <= imageSize - offset;
    };
    const DWORD imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    if (imports == 0)
        return;
    // A descriptor without a name ends the table, and a null slot ends each library's list; the
    // bounds are tested before either is read.
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports);
         inImage(entry, sizeof *entry) && entry->Name; ++entry) {
        const auto* library = reinterpret_cast<const char*>(base + entry->Name);
        for (auto* slot = reinterpret_cast<FARPROC*>(base + entry->FirstThunk);
             inImage(slot, sizeof *slot) && *slot; ++slot)
            slots_.push_back({inImage(library, 1) ? library : "", slot});
    }
}

FARPROC* TImportTable::Find(const char* library, FARPROC function) const {
    // Compares what the slot holds now, so a slot already rewritten is no longer found by its
    // former function. Library names match in any case.
    for (const TSlot& slot : slots_)
        if (*slot.address == function && lstrcmpiA(slot.library, library) == 0)
            return slot.address;
    return nullptr;
}

void TImportTable::Store(FARPROC* slot, FARPROC function) {
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return;
    *slot = function;
    // VirtualProtect fails without a place for the old protection, hence the variable again.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}
