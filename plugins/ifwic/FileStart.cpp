/*
 * Reads the head of an open file from offset 0, saving the caller's position first and restoring
 * it even when the read fails.
 */
#include "FileStart.h"

std::size_t readFileStart(HANDLE file, unsigned char* buffer, DWORD size) {
    const LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT)) {
        return 0;
    }
    DWORD read = 0;
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) ||
        !ReadFile(file, buffer, size, &read, nullptr)) {
        read = 0;
    }
    SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    return read;
}
