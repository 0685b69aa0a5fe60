#pragma once

#include <string>

// The entry of Windows bitmaps, which are read without a plug-in, and the
// entry that stands for every type.
extern const char* const BitmapEntry;
extern const char* const AllTypesEntry;

// Which files a filter entry stands for. An entry's text is a file mask
// ("*.BMP") or several masks parted by ";" ("*.jpg;*.jpeg"); a file belongs
// to the entry when its extension key is that of one of the masks.

// The extension of a name or mask: from its last "." on, upper-cased, when
// no "\" or ":" follows that "."; else empty.
std::string EntryExtension(const std::string& text);

// A file's extension as entries are compared: ".JPEG" and ".JPE" are ".JPG".
std::string ExtensionKey(const std::string& fileName);

bool EntryMatches(const std::string& entryText, const std::string& fileName);
