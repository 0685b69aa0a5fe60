/*
 * Matches files to filter entries by extension alone: each mask is reduced once to a key, and a
 * file belongs when its own key is among them. What a mask has before its last dot plays no part.
 */
#include "FilterEntry.h"
#include "sysutils/SysUtils.h"
#include <algorithm>

const char* const BitmapEntry = "*.BMP";
const char* const AllTypesEntry = "全ての画像ﾌｧｲﾙ";

namespace {
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    // For " *.BMP " first is 1 and the last character kept is at 5, so 5 characters are taken.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
} // namespace

std::wstring EntryExtension(const std::wstring& text) {
    const size_t dot = text.find_last_of(L'.');
    // A dot in a folder's name does not count: "C:\a.b\file" gives an empty extension.
    if (dot == std::wstring::npos || text.find_first_of(L"\\:", dot) != std::wstring::npos)
        return L"";
    return UpperCase(text.substr(dot));
}

std::wstring ExtensionKey(const std::wstring& fileName) {
    const std::wstring extension = EntryExtension(fileName);
    return extension == L".JPEG" || extension == L".JPE" ? L".JPG" : extension;
}

TEntryMasks::TEntryMasks(const std::string& entryText) {
    for (size_t start = 0;;) {
        const size_t end = entryText.find(';', start);
        // For the last mask end is npos, and the huge count makes substr take all that is left.
        const std::string mask = Trimmed(entryText.substr(start, end - start));
        // An empty mask (a stray ";") stands for nothing.
        if (!mask.empty())
            keys_.push_back(ExtensionKey(TextToWide(mask)));
        if (end == std::string::npos)
            return;
        start = end + 1;
    }
}

bool TEntryMasks::Matches(const std::wstring& fileName) const {
    const std::wstring key = ExtensionKey(fileName);
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

bool EntryMatches(const std::string& entryText, const std::wstring& fileName) {
    return TEntryMasks(entryText).Matches(fileName);
}
