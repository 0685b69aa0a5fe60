/*
 * Opens an existing file for reading through the Windows file API and reads it in pieces. The
 * constructor opens the file or raises, so a stream that exists holds an open handle. Read and
 * Seek share the system's file position, while Size leaves it alone.
 */
#include "classes/FileStream.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <limits>

namespace {

// Delete sharing is not granted, so other programs cannot delete or rename the file while the
// stream is open. OPEN_EXISTING makes a missing file an error instead of creating it.
HANDLE OpenShared(const std::wstring& path, TFileMode mode) {
    DWORD access = 0;
    switch (mode) {
    case TFileMode::OpenRead:
        access = GENERIC_READ;
        break;
    }
    const HANDLE handle = CreateFileW(LongPathForm(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a null test would let a
    // failed open through.
    if (handle == INVALID_HANDLE_VALUE)
        throw EFOpenError("ファイル \"" + WideToText(path) + "\" を開けません。" +
                          SysErrorMessage(GetLastError()));
    return handle;
}

DWORD MoveMethodOf(TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::Beginning:
        return FILE_BEGIN;
    case TSeekOrigin::Current:
        return FILE_CURRENT;
    case TSeekOrigin::End:
        return FILE_END;
    }
    // Reached only by a value outside the enumeration.
    return FILE_BEGIN;
}

} // namespace

TFileStream::TFileStream(const std::wstring& path, TFileMode mode)
    : path_(path), handle_(OpenShared(path, mode)) {}

TFileStream::TFileStream(const std::string& path, TFileMode mode)
    : TFileStream(TextToWide(path), mode) {}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* next = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        // ReadFile takes a 32-bit count, so a larger request is cut to 4294967295 bytes a turn and
        // the loop goes on for the rest.
        const DWORD piece = static_cast<DWORD>(
            std::min<std::size_t>(count - total, std::numeric_limits<DWORD>::max()));
        DWORD read = 0;
        if (!ReadFile(handle_.get(), next + total, piece, &read, nullptr))
            throw EReadError("ファイル \"" + WideToText(path_) + "\" を読めません。" +
                             SysErrorMessage(GetLastError()));
        // Success with no bytes means the end of the file; without this the loop would never
        // finish.
        if (read == 0)
            break;
        total += read;
    }
    return total;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(handle_.get(), distance, &position, MoveMethodOf(origin)))
        RaiseLastOSError("SetFilePointerEx");
    return position.QuadPart;
}

// Asked anew each time, since another program may have changed the file's length.
std::int64_t TFileStream::Size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_.get(), &size))
        RaiseLastOSError("GetFileSizeEx");
    return size.QuadPart;
}
