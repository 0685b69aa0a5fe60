#pragma once

// Enters a single-threaded COM apartment for the calling thread unless the
// thread already has one, and leaves it again only if this object entered it.
class ComApartment {
public:
    ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment();

private:
    bool entered_;
};
