#pragma once

#include "classes/Object.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <windows.h>

enum class TFileMode { OpenRead };

enum class TSeekOrigin { Beginning, Current, End };

// A file read through the system in pieces of the caller's choosing.
class TFileStream : public TObject {
public:
    // Other programs may go on reading and writing the file while it is open here.
    // Raises EFOpenError when the file cannot be opened.
    TFileStream(const std::wstring& path, TFileMode mode);
    TFileStream(const std::string& path, TFileMode mode);

    // Reads up to count bytes and returns how many were read: fewer at the end
    // of the file, none past it. Raises EReadError when the system fails.
    std::size_t Read(void* buffer, std::size_t count);
    // Moves the position and returns the new one.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    std::int64_t Size() const;

private:
    struct HandleCloser {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };

    std::wstring path_;
    std::unique_ptr<void, HandleCloser> handle_;
};
