#pragma once

#include <cstdint>
#include <string>
#include <windows.h>

// The ordinary files that match a pattern, one after another: folders,
// hidden files and system files are passed over. A pattern of any length is
// searched (a long one in its long form). The search is closed when the
// object goes.
class TFileSearch {
public:
    explicit TFileSearch(const std::wstring& pattern);
    TFileSearch(const TFileSearch&) = delete;
    TFileSearch& operator=(const TFileSearch&) = delete;
    ~TFileSearch();

    // Whether the pattern's folder could be searched at all.
    bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Found() const { return found_; }
    // The file's exact name, without its folder.
    std::wstring Name() const { return data_.cFileName; }
    const WIN32_FIND_DATAW& Data() const { return data_; }
    std::uint64_t Size() const;
    void Next();

private:
    bool Ordinary() const;
    void SkipToOrdinary();

    WIN32_FIND_DATAW data_{};
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool found_ = false;
};
