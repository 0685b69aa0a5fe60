#pragma once

#include <stdexcept>
#include <string>
#include <windows.h>

// The class layer's errors; the message is Shift-JIS text for the user.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A system call failed; the message carries the system's own reason.
class EOSError : public Exception {
public:
    EOSError(const std::string& what, DWORD code);
    DWORD ErrorCode() const { return code_; }

private:
    DWORD code_;
};

// Raises EOSError with GetLastError() when a call has failed.
[[noreturn]] void RaiseLastOSError(const std::string& what);

class EInvalidOperation : public Exception {
    using Exception::Exception;
};

// Raises EInvalidOperation for an index that no item of a list has.
[[noreturn]] void RaiseListIndexError(int index);

// A file could not be opened; the message names the file and the system's reason.
class EFOpenError : public Exception {
    using Exception::Exception;
};

// A file that is open could not be read.
class EReadError : public Exception {
    using Exception::Exception;
};

// A picture's data is not what its format allows.
class EInvalidGraphic : public Exception {
    using Exception::Exception;
};

// A registry key could not be opened, or a value could not be read or written
// or is not of the type asked for; the message names the key and the value.
class ERegistryException : public Exception {
    using Exception::Exception;
};
