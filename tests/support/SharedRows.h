#pragma once

#include <cstddef>
#include <windows.h>

// A picture's rows copied into a section of shared memory at an offset, as
// the plug-in host hands a picture over.
class SharedRows {
public:
    SharedRows(const unsigned char* rows, std::size_t size, std::size_t offset);
    SharedRows(const SharedRows&) = delete;
    SharedRows& operator=(const SharedRows&) = delete;
    ~SharedRows() { Release(); }

    HANDLE Section() const { return section_; }
    // The rows as the section holds them now, for writing.
    unsigned char* Rows() const { return view_ + offset_; }
    // Closes this program's handle and view; the section goes with the last of them.
    void Release();

private:
    HANDLE section_ = nullptr;
    unsigned char* view_ = nullptr;
    std::size_t offset_;
};
