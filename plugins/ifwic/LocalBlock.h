#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

struct LocalFreer {
    void operator()(HLOCAL block) const { LocalFree(block); }
};

// A movable LocalAlloc block, the kind the host receives and frees.
using LocalBlock = std::unique_ptr<void, LocalFreer>;

// Zero-filled; throws SpiError(SPI_NO_MEMORY) when there is no room.
LocalBlock allocateLocal(std::size_t bytes);
