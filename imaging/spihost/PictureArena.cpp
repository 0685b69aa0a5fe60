/*
 * Redirects a module's imports of the Local and Global memory functions so that one large
 * allocation at a time lands in a shared section instead of the heap. Hook points the import slots
 * at the static functions of TArenaHooks, which reach the current arena through a file-wide
 * pointer and leave unknown blocks to the system. Allocate fills live_ and section_; GiveUp hands
 * the section out and moves the block to sent_, where its handle stays known until freed. One
 * mutex guards both blocks: Allocate, Arm, GiveUp and Reclaim take it themselves, while Find,
 * FindBytes, Resize and Release expect it held.
 */
#include "PictureArena.h"
#include "ImportTable.h"
#include <cstring>
#include <utility>
#include <vector>

namespace {
// Smaller blocks are a header, a palette or a plug-in's own; copied, they cost nothing.
const std::size_t SmallestBlock = std::size_t(1) << 20;

// The hooks are plain functions with no object passed to them, so they find the arena here. While
// this is null each hook goes straight to the system.
TPictureArena* arena = nullptr;

// One family of the system's memory functions, Local or Global: a plug-in
// may free or lock a block with either.
struct TMemoryFunctions {
    HLOCAL(WINAPI* Alloc)(UINT, SIZE_T);
    HLOCAL(WINAPI* ReAlloc)(HLOCAL, SIZE_T, UINT);
    HLOCAL(WINAPI* Free)(HLOCAL);
    LPVOID(WINAPI* Lock)(HLOCAL);
    BOOL(WINAPI* Unlock)(HLOCAL);
    SIZE_T(WINAPI* Size)(HLOCAL);
    HLOCAL(WINAPI* Handle)(LPCVOID);
    UINT(WINAPI* Flags)(HLOCAL);
};

const TMemoryFunctions Families[] = {
    {LocalAlloc, LocalReAlloc, LocalFree, LocalLock, LocalUnlock, LocalSize, LocalHandle,
     LocalFlags},
    {GlobalAlloc, GlobalReAlloc, GlobalFree, GlobalLock, GlobalUnlock, GlobalSize, GlobalHandle,
     GlobalFlags},
};
} // namespace

// What the plug-in calls in place of the system's functions of one family.
template <int Family> struct TArenaHooks {
    static const TMemoryFunctions& System() { return Families[Family]; }

    static HLOCAL WINAPI Alloc(UINT flags, SIZE_T bytes) noexcept {
        // A null answer means the block is not for the arena, so even a section that could not be
        // had ends in an ordinary system block.
        const HLOCAL made = arena ? arena->Allocate(flags, bytes) : nullptr;
        return made ? made : System().Alloc(flags, bytes);
    }
    static HLOCAL WINAPI ReAlloc(HLOCAL handle, SIZE_T bytes, UINT flags) noexcept {
        // A null from Resize reaches the plug-in as a failed reallocation, with the block
        // unchanged; the system is not tried, since it does not hold these bytes.
        return Answer(
            handle, [&](TPictureArena::TBlock& block) { return arena->Resize(block, bytes, flags); },
            [&] { return System().ReAlloc(handle, bytes, flags); });
    }
    static HLOCAL WINAPI Free(HLOCAL handle) noexcept {
        return Answer(
            handle,
            [](TPictureArena::TBlock& block) {
                arena->Release(block);
                return HLOCAL(nullptr);
            },
            [&] { return System().Free(handle); });
    }
    static LPVOID WINAPI Lock(HLOCAL handle) noexcept {
        return Answer(
            handle, [](const TPictureArena::TBlock& block) { return LPVOID(block.bytes); },
            [&] { return System().Lock(handle); });
    }
    static BOOL WINAPI Unlock(HLOCAL handle) noexcept {
        return Answer(
            handle,
            [](const TPictureArena::TBlock&) {
                // No lock is counted: the block is unlocked.
                SetLastError(NO_ERROR);
                return FALSE;
            },
            [&] { return System().Unlock(handle); });
    }
    static SIZE_T WINAPI Size(HLOCAL handle) noexcept {
        return Answer(
            handle, [](const TPictureArena::TBlock& block) { return SIZE_T(block.size); },
            [&] { return System().Size(handle); });
    }
    static HLOCAL WINAPI Handle(LPCVOID bytes) noexcept {
        if (arena) {
            const std::lock_guard<std::mutex> held(arena->mutex_);
            if (const TPictureArena::TBlock* block = arena->FindBytes(bytes))
                return block->handle;
        }
        return System().Handle(bytes);
    }
    static UINT WINAPI Flags(HLOCAL handle) noexcept {
        return Answer(
            handle, [](const TPictureArena::TBlock&) { return UINT(0); },
            [&] { return System().Flags(handle); });
    }

    // The arena's answer for its own block, else the system's.
    template <class Own, class Other> static auto Answer(HLOCAL handle, Own own, Other other) {
        if (arena) {
            // Held while own runs, so own may call only members that do not lock again: the mutex
            // is not recursive. It is released before the system is called.
            const std::lock_guard<std::mutex> held(arena->mutex_);
            if (TPictureArena::TBlock* block = arena->Find(handle))
                return own(*block);
        }
        return other();
    }
};

namespace {
// A system function and what the plug-in calls in its place.
using THook = std::pair<FARPROC, FARPROC>;

template <class Function> FARPROC AddressOf(Function function) {
    return reinterpret_cast<FARPROC>(function);
}

template <int Family> void AddHooks(std::vector<THook>& hooks) {
    using Hooks = TArenaHooks<Family>;
    const TMemoryFunctions& system = Families[Family];
    hooks.insert(hooks.end(), {{AddressOf(system.Alloc), AddressOf(&Hooks::Alloc)},
                               {AddressOf(system.ReAlloc), AddressOf(&Hooks::ReAlloc)},
                               {AddressOf(system.Free), AddressOf(&Hooks::Free)},
                               {AddressOf(system.Lock), AddressOf(&Hooks::Lock)},
                               {AddressOf(system.Unlock), AddressOf(&Hooks::Unlock)},
                               {AddressOf(system.Size), AddressOf(&Hooks::Size)},
                               {AddressOf(system.Handle), AddressOf(&Hooks::Handle)},
                               {AddressOf(system.Flags), AddressOf(&Hooks::Flags)}});
}

const std::vector<THook>& HookTable() {
    static const std::vector<THook> hooks = [] {
        std::vector<THook> table;
        AddHooks<0>(table);
        AddHooks<1>(table);
        return table;
    }();
    return hooks;
}

FARPROC HookFor(FARPROC imported) {
    // Compares resolved addresses, not names, so an import matches however the module named it.
    for (const auto& [system, hook] : HookTable())
        if (system == imported)
            return hook;
    return nullptr;
}
} // namespace

TPictureArena::TPictureArena(THostChannel& channel) : channel_(channel) {
    arena = this;
}

TPictureArena::~TPictureArena() {
    arena = nullptr;
}

void TPictureArena::Hook(HMODULE module) {
    const TImportTable imports(module);
    for (const TImportTable::TSlot& slot : imports.Slots())
        if (const FARPROC hook = HookFor(*slot.address))
            TImportTable::Store(slot.address, hook);
}

const TBlockFunctions& TPictureArena::Functions() {
    using Hooks = TArenaHooks<0>;
    static const TBlockFunctions functions{Hooks::Lock, Hooks::Unlock, Hooks::Size, Hooks::Free};
    return functions;
}

void TPictureArena::Arm(bool armed) {
    const std::lock_guard<std::mutex> held(mutex_);
    armed_ = armed;
}

HLOCAL TPictureArena::Allocate(UINT flags, SIZE_T bytes) {
    const std::lock_guard<std::mutex> held(mutex_);
    // Subtracting HeaderRoom from the limit, rather than adding it to bytes, keeps a huge request
    // from wrapping round. A live block sends further requests to the system; one in sent_ does
    // not.
    if (!armed_ || live_.bytes || bytes < SmallestBlock || bytes > kSpiLargestData - HeaderRoom)
        return nullptr;
    // A movable block needs a handle that differs from its address, so a one-byte system block
    // stands for it; a fixed block's handle is its address.
    const HLOCAL handle = (flags & LMEM_MOVEABLE) ? Families[0].Alloc(LMEM_MOVEABLE, 1) : nullptr;
    if ((flags & LMEM_MOVEABLE) && !handle)
        return nullptr;
    section_ = channel_.TakeReplySection(HeaderRoom + bytes);
    if (!section_.Mapped()) {
        if (handle)
            Families[0].Free(handle);
        return nullptr;
    }
    live_.bytes = section_.Bytes() + HeaderRoom;
    live_.size = bytes;
    live_.handle = handle ? handle : live_.bytes;
    return live_.handle;
}

TPictureArena::TBlock* TPictureArena::Find(HLOCAL handle) {
    // The test for null keeps a null handle from matching an empty block.
    for (TBlock* block : {&live_, &sent_})
        if (block->handle && block->handle == handle)
            return block;
    return nullptr;
}

TPictureArena::TBlock* TPictureArena::FindBytes(const void* bytes) {
    for (TBlock* block : {&live_, &sent_})
        if (block->bytes && block->bytes == bytes)
            return block;
    return nullptr;
}

HLOCAL TPictureArena::Resize(TBlock& block, SIZE_T bytes, UINT flags) {
    // LMEM_MODIFY changes attributes and leaves the size alone. A sent block has lost its section,
    // so section_ says nothing about its room.
    if ((flags & LMEM_MODIFY) || &block != &live_)
        return block.handle;
    // In a section with room for 3 MiB, a block cut to 2 MiB grows back to 3 without moving, and
    // LMEM_ZEROINIT clears just the added 1 MiB.
    if (bytes <= section_.Size() - HeaderRoom) {
        if ((flags & LMEM_ZEROINIT) && bytes > block.size)
            std::memset(block.bytes + block.size, 0, bytes - block.size);
        block.size = bytes;
        return block.handle;
    }
    // A fixed block stays where it is unless it may move.
    const bool fixed = block.handle == block.bytes;
    if ((fixed && !(flags & LMEM_MOVEABLE)) || bytes > kSpiLargestData - HeaderRoom)
        return nullptr;
    TSharedSection larger = TSharedSection::Create(HeaderRoom + bytes);
    if (!larger.Mapped())
        return nullptr;
    // Copied before section_ is replaced, as block.bytes still points into the old section.
    std::memcpy(larger.Bytes() + HeaderRoom, block.bytes, block.size);
    section_ = std::move(larger);
    block.bytes = section_.Bytes() + HeaderRoom;
    block.size = bytes;
    if (fixed)
        block.handle = block.bytes;
    return block.handle;
}

void TPictureArena::Release(TBlock& block) {
    if (block.handle != block.bytes)
        Families[0].Free(block.handle);
    // A sent block's section left with GiveUp, and section_ may by now belong to a newer live
    // block, so it must stay.
    if (&block == &live_)
        section_ = TSharedSection();
    block = TBlock();
}

TSharedSection TPictureArena::GiveUp(const void* bytes) {
    const std::lock_guard<std::mutex> held(mutex_);
    if (!live_.bytes || live_.bytes != bytes)
        return TSharedSection();
    // The handle stays findable in sent_: when it is freed later, Release deals with it, and the
    // system is not given an address it did not allocate.
    sent_ = std::exchange(live_, TBlock());
    return std::move(section_);
}

void TPictureArena::Reclaim() {
    const std::lock_guard<std::mutex> held(mutex_);
    if (live_.handle)
        Release(live_);
}
