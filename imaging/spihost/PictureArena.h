#pragma once

#include "HostChannel.h"
#include "PictureBlocks.h"
#include <mutex>

// The picture of a caller that keeps it, written by the plug-in where the
// reply sends it from: while armed, the plug-in's first large block is made
// in the reply's section, after room for the picture's header, and its rows
// travel without a copy. The plug-in reaches its blocks through its imports
// of the system's memory functions, which Hook points here, and the host
// through Functions(); every other block is the system's.
class TPictureArena {
public:
    // Room before the block for the reply's header and colour table.
    static constexpr std::size_t HeaderRoom = 4096;

    explicit TPictureArena(THostChannel& channel);
    TPictureArena(const TPictureArena&) = delete;
    TPictureArena& operator=(const TPictureArena&) = delete;
    ~TPictureArena();

    // Points the module's imports of the memory functions here.
    static void Hook(HMODULE module);
    static const TBlockFunctions& Functions();
    void Arm(bool armed);
    // The section of the block whose bytes these are, which goes with the
    // reply; empty when they are no block of this arena.
    TSharedSection GiveUp(const void* bytes);
    // Forgets the block of a plug-in that has gone.
    void Reclaim();

private:
    template <int Family> friend struct TArenaHooks;

    struct TBlock {
        // The plug-in's handle: the bytes for a fixed block, else a system
        // block of its own, so that no system handle can be the same.
        HLOCAL handle = nullptr;
        unsigned char* bytes = nullptr;
        std::size_t size = 0;
    };

    // A block made here, nullptr when the system's is to be made.
    HLOCAL Allocate(UINT flags, SIZE_T bytes);
    // The block of the handle or of its bytes, nullptr when it is the system's.
    TBlock* Find(HLOCAL handle);
    TBlock* FindBytes(const void* bytes);
    // LocalReAlloc's answer for a block of this arena.
    HLOCAL Resize(TBlock& block, SIZE_T bytes, UINT flags);
    void Release(TBlock& block);

    THostChannel& channel_;
    std::mutex mutex_;
    bool armed_ = false;
    TBlock live_;
    TSharedSection section_; // live_'s
    TBlock sent_;            // given up with its section, until the host frees it
};
