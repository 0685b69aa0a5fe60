/*
 * Raises the calling thread's last Windows error as an exception with its message.
 */
#include "Exceptions.h"
#include "SysUtils.h"

EOSError::EOSError(const std::string& what, DWORD code)
    : Exception(what + ": " + SysErrorMessage(code)), code_(code) {}

void RaiseLastOSError(const std::string& what) {
    throw EOSError(what, GetLastError());
}
