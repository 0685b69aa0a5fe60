#pragma once

#include <string>
#include <vector>

// A folder of its own under the system's temporary folder; it goes, with
// everything in it, when the object does. Names may be given in wide
// characters, for names the code page lacks.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::wstring WidePath() const;
    // The full path of a file in the folder, which need not exist.
    std::string PathOf(const std::string& name) const;
    std::wstring PathOf(const std::wstring& name) const;
    // Makes a folder (and the folders above it) inside; returns its full path.
    std::string MakeFolder(const std::string& name) const;
    std::wstring MakeFolder(const std::wstring& name) const;
    // Writes a file of these bytes into the folder and returns its full path.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::wstring Write(const std::wstring& name, const std::vector<unsigned char>& bytes) const;

private:
    std::string path_;
};

// The bytes of a file; none when it cannot be read.
std::vector<unsigned char> FileBytes(const std::string& path);
// The exact names of the files (not folders) in a folder, sorted.
std::vector<std::wstring> FileNames(const std::string& folder);
