#pragma once

#include <windows.h>

// Keeps a movable LocalAlloc block locked in place while it is written.
class LockedBlock {
public:
    // Throws SpiError(SPI_MEMORY_ERROR) when the block cannot be locked.
    explicit LockedBlock(HLOCAL block);
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    ~LockedBlock() { LocalUnlock(block_); }

    BYTE* bytes() const { return bytes_; }

private:
    HLOCAL block_;
    BYTE* bytes_;
};
