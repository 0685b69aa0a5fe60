#pragma once

#include "Shell.h"
#include "sysutils/FileSearch.h"
#include <memory>
#include <string>

// The files of a folder one after another, as the shell lists them (no
// folders, no hidden files); a folder whose path the shell cannot take is
// listed from the file system instead, with the same names, find data and
// type names.
class TFolderFiles {
public:
    // False when the folder cannot be listed; owner is the window for any
    // question the shell asks.
    bool Open(const std::wstring& path, HWND owner);
    // Moves to the next file; false after the last.
    bool Next();
    // The file's exact name in the folder.
    std::wstring Name() const;
    // Its find data; false when there is none.
    bool FindData(WIN32_FIND_DATAW& data) const;
    // The shell's name of the file's type.
    std::wstring TypeName() const;

private:
    std::unique_ptr<TFolderListing> listing_;
    TItemIdList item_{nullptr, TItemIdListDeleter{nullptr}};
    std::unique_ptr<TFileSearch> search_;
    bool started_ = false;
};
