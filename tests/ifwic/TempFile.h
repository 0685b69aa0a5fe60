#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A file in the temporary folder, deleted again with this object.
class TempFile {
public:
    TempFile(const std::string& name, const std::vector<BYTE>& contents);
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
