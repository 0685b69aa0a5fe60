#pragma once

// What the shell controls and the folder listing share: the shell's
// allocator and desktop, owned identifier lists, and names as text.

#include "comobj/ComPtr.h"
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <memory>
#include <string>

// The allocator and the desktop folder, obtained for one operation.
struct TShellSession {
    TComPtr<IMalloc> Allocator;
    TComPtr<IShellFolder> Desktop;

    // False unless the shell gives both.
    bool Open();
};

// Frees an item identifier list through the shell's allocator.
struct TItemIdListDeleter {
    IMalloc* allocator;
    void operator()(ITEMIDLIST* list) const {
        if (list)
            allocator->Free(list);
    }
};
using TItemIdList = std::unique_ptr<ITEMIDLIST, TItemIdListDeleter>;

// The exact text of a name the shell returned, by the record's kind; a wide
// name is freed through the allocator.
std::wstring StrRetText(STRRET& name, const ITEMIDLIST* item, IMalloc& allocator);

// The name of an item of a folder (SHGDN flags), or empty when the shell has none.
std::wstring DisplayNameOf(IShellFolder& folder, const ITEMIDLIST* item, DWORD flags,
                           IMalloc& allocator);

// Whether the shell can name and open a folder at this path: it holds paths
// in buffers of MAX_PATH characters, and cuts or refuses longer ones; a
// folder's path leaves room for a file's name of 8.3 (MAX_PATH - 12).
bool ShellReaches(const std::wstring& path);

// The path of an item in a folder: a root's path ends in a backslash already.
std::wstring JoinedPath(const std::wstring& folder, const std::wstring& name);

// Parses a path with a folder into an identifier list; empty on failure.
TItemIdList ParsePath(IShellFolder& folder, const std::wstring& path, HWND owner,
                      IMalloc& allocator);

// The items of one shell folder, fetched one after another; everything the
// listing holds is released when it goes.
class TFolderListing {
public:
    // False when the shell cannot open the folder or list it with these
    // SHCONTF flags; owner is the window for any question the shell asks.
    bool Open(const std::wstring& path, HWND owner, DWORD flags);
    // The next item, as a list relative to the folder; false after the last.
    bool Next(TItemIdList& item);
    // The item's exact name in the folder. (Wine's SHGetDataFromIDListW gives
    // the name that the item keeps in the ANSI code page, a best-fit form.)
    std::wstring NameOf(const ITEMIDLIST* item) const;

    IShellFolder* Folder() const { return folder_.Get(); }
    const ITEMIDLIST* FolderList() const { return list_.get(); }
    IMalloc& Allocator() const { return *shell_.Allocator.Get(); }

private:
    TShellSession shell_;
    TItemIdList list_{nullptr, TItemIdListDeleter{nullptr}};
    TComPtr<IShellFolder> folder_;
    TComPtr<IEnumIDList> items_;
};
