/*
 * Ends a buffer of any size exactly at the start of a page without access, and releases the pages
 * with the object.
 */
#include "GuardedBuffer.h"
#include <windows.h>

namespace {
std::size_t PageSize() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwPageSize;
}
} // namespace

TGuardedBuffer::TGuardedBuffer(std::size_t size) {
    const std::size_t page = PageSize();
    const std::size_t usable = (size + page - 1) / page * page;
    // The rounding wrapped; data_ stays null.
    if (usable < size)
        return;
    pages_ = VirtualAlloc(nullptr, usable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD previous = 0;
    if (!pages_ || !VirtualProtect(static_cast<char*>(pages_) + usable, page, PAGE_NOACCESS,
                                   &previous))
        return;
    // With 4096-byte pages, 5000 bytes start at offset 3192 of 8192.
    data_ = static_cast<char*>(pages_) + usable - size;
}

TGuardedBuffer::~TGuardedBuffer() {
    if (pages_)
        VirtualFree(pages_, 0, MEM_RELEASE);
}
