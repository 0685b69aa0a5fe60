#pragma once

#include <vector>
#include <windows.h>

// A loaded module's import address table: a slot for each function it
// imports, holding the address the loader found for it. A slot rewritten
// sends the module's calls elsewhere.
class TImportTable {
public:
    struct TSlot {
        const char* library; // as the module names it
        FARPROC* address;
    };

    explicit TImportTable(HMODULE module);

    const std::vector<TSlot>& Slots() const { return slots_; }
    // The slot of the function among the imports from the library; nullptr when none.
    FARPROC* Find(const char* library, FARPROC function) const;
    static void Store(FARPROC* slot, FARPROC function);

private:
    std::vector<TSlot> slots_;
};
