#pragma once

// While one lives, the next allocation through operator new on this thread
// fails with std::bad_alloc, once: an error in the middle of a call that
// takes no other way to fail.
class TFailingAllocation {
public:
    TFailingAllocation();
    ~TFailingAllocation();
    TFailingAllocation(const TFailingAllocation&) = delete;
    TFailingAllocation& operator=(const TFailingAllocation&) = delete;
};
