/*
 * Replaces the program's global operator new and delete with versions over malloc and free, so
 * that a flag per thread can make one allocation throw.
 */
#include "FailingAllocation.h"
#include <cstdlib>
#include <new>

namespace {
thread_local bool failNext = false;
} // namespace

TFailingAllocation::TFailingAllocation() {
    failNext = true;
}

TFailingAllocation::~TFailingAllocation() {
    failNext = false;
}

// The test program's own allocator, which the armed failure passes through.
void* operator new(std::size_t size) {
    if (failNext) {
        failNext = false;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would count as failure here.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
