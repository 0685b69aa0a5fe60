/*
 * Copies rows into a pagefile-backed section at an offset, so that the section's handle can be
 * passed on while Rows still reaches the same bytes.
 */
#include "SharedRows.h"
#include <cstring>
#include <stdexcept>

SharedRows::SharedRows(const unsigned char* rows, std::size_t size, std::size_t offset)
    : section_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(offset + size), nullptr)),
      offset_(offset) {
    if (section_)
        view_ = static_cast<unsigned char*>(MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, 0));
    if (!view_) {
        // A constructor that throws gets no destructor call, so the section is closed here.
        Release();
        throw std::runtime_error("no section for the rows");
    }
    std::memcpy(Rows(), rows, size);
}

void SharedRows::Release() {
    if (view_)
        UnmapViewOfFile(view_);
    if (section_)
        CloseHandle(section_);
    view_ = nullptr;
    section_ = nullptr;
}
