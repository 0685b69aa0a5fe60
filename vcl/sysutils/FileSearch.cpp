/*
 * Steps through a system search so that data_ describes an ordinary file whenever found_ is true.
 * The constructor and Next both keep this by ending in SkipToOrdinary.
 */
#include "sysutils/FileSearch.h"
#include "sysutils/SysUtils.h"

TFileSearch::TFileSearch(const std::wstring& pattern) {
    handle_ = FindFirstFileW(LongPathForm(pattern).c_str(), &data_);
    found_ = handle_ != INVALID_HANDLE_VALUE;
    SkipToOrdinary();
}

TFileSearch::~TFileSearch() {
    if (handle_ != INVALID_HANDLE_VALUE)
        FindClose(handle_);
}

std::uint64_t TFileSearch::Size() const {
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (std::uint64_t(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow;
}

bool TFileSearch::Ordinary() const {
    return !(data_.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

void TFileSearch::SkipToOrdinary() {
    while (found_ && !Ordinary())
        found_ = FindNextFileW(handle_, &data_) != 0;
}

void TFileSearch::Next() {
    if (found_) {
        found_ = FindNextFileW(handle_, &data_) != 0;
        SkipToOrdinary();
    }
}
