/*
 * Builds error messages and throws them; EOSError looks up the system's reason from the code while
 * it is being constructed.
 */
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

EOSError::EOSError(const std::string& what, DWORD code)
    : Exception(what + ": " + SysErrorMessage(code)), code_(code) {}

void RaiseLastOSError(const std::string& what) {
    throw EOSError(what, GetLastError());
}

void RaiseListIndexError(int index) {
    throw EInvalidOperation("リストのインデックスが範囲を超えています (" + std::to_string(index) +
                            ")");
}
