#pragma once

#include <string>
#include <vector>

// The entry of Windows bitmaps, which are read without a plug-in, and the
// entry that stands for every type.
extern const char* const BitmapEntry;
extern const char* const AllTypesEntry;

// Which files a filter entry stands for. An entry's text is a file mask
// ("*.BMP") or several masks parted by ";" ("*.jpg;*.jpeg"); a file belongs
// to the entry when its extension key is that of one of the masks. Files are
// named exactly, in wide characters, whatever the code page holds.

// The extension of a name or mask: from its last "." on, upper-cased, when
// no "\" or ":" follows that "."; else empty.
std::wstring EntryExtension(const std::wstring& text);

// A file's extension as entries are compared: ".JPEG" and ".JPE" are ".JPG".
std::wstring ExtensionKey(const std::wstring& fileName);

// An entry's masks read once, for a listing that tests every file of a folder.
class TEntryMasks {
public:
    explicit TEntryMasks(const std::string& entryText);
    // Whether the file belongs to the entry.
    bool Matches(const std::wstring& fileName) const;

private:
    std::vector<std::wstring> keys_;
};

// Whether the file belongs to the entry; the one test of the listing and of
// every command that looks for a file's entry.
bool EntryMatches(const std::string& entryText, const std::wstring& fileName);
