/*
 * Locks the block, or throws so that the destructor's unlock never runs.
 */
#include "LockedBlock.h"
#include "SpiError.h"

LockedBlock::LockedBlock(HLOCAL block)
    : block_(block), bytes_(static_cast<BYTE*>(LocalLock(block))) {
    if (!bytes_) {
        throw SpiError(SPI_MEMORY_ERROR);
    }
}
