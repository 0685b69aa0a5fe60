#pragma once

#include <cstddef>

// Room for a plug-in to write into that ends where a page no one may touch
// begins: writing past its end faults at once, instead of overwriting
// whatever lay beyond and failing later, somewhere else.
class TGuardedBuffer {
public:
    explicit TGuardedBuffer(std::size_t size);
    TGuardedBuffer(const TGuardedBuffer&) = delete;
    TGuardedBuffer& operator=(const TGuardedBuffer&) = delete;
    ~TGuardedBuffer();

    // nullptr when there was no room.
    char* Data() const { return data_; }

private:
    void* pages_ = nullptr;
    char* data_ = nullptr;
};
