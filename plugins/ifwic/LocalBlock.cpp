#include "LocalBlock.h"
#include "SpiError.h"

LocalBlock allocateLocal(std::size_t bytes) {
    // The host frees what it receives with LocalFree.
    // cppcheck-suppress LocalAllocCalled
    LocalBlock block(LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, bytes));
    if (!block) {
        throw SpiError(SPI_NO_MEMORY);
    }
    return block;
}
