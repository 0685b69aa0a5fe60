/*
 * Turns paths into shell identifier lists and the shell's names into wide strings, and walks the
 * items of one folder. Lists and wide names come from the shell's allocator, so it is passed along
 * wherever one is made or freed. A listing must open successfully before its items are fetched or
 * named: opening obtains the session, parses the path from the desktop and binds the folder, and
 * the later calls use those pointers unchecked.
 */
#include "Shell.h"
#include "sysutils/SysUtils.h"

bool TShellSession::Open() {
    return SUCCEEDED(SHGetMalloc(Allocator.Out())) && SUCCEEDED(SHGetDesktopFolder(Desktop.Out()));
}

std::wstring StrRetText(STRRET& name, const ITEMIDLIST* item, IMalloc& allocator) {
    switch (name.uType) {
    case STRRET_CSTR:
        return AnsiToWide(name.cStr);
    case STRRET_OFFSET:
        return AnsiToWide(reinterpret_cast<const char*>(item) + name.uOffset);
    case STRRET_WSTR: {
        std::wstring text = name.pOleStr ? name.pOleStr : L"";
        allocator.Free(name.pOleStr);
        return text;
    }
    default:
        return L"";
    }
}

std::wstring DisplayNameOf(IShellFolder& folder, const ITEMIDLIST* item, DWORD flags,
                           IMalloc& allocator) {
    STRRET name{};
    if (FAILED(folder.GetDisplayNameOf(item, flags, &name)))
        return L"";
    return StrRetText(name, item, allocator);
}

bool ShellReaches(const std::wstring& path) {
    // With MAX_PATH at 260, a path of 247 characters passes and one of 248 does not.
    return path.size() < MAX_PATH - 12;
}

std::wstring JoinedPath(const std::wstring& folder, const std::wstring& name) {
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

TItemIdList ParsePath(IShellFolder& folder, const std::wstring& path, HWND owner,
                      IMalloc& allocator) {
    // ParseDisplayName takes a writable buffer, so it gets a copy of the caller's string.
    std::wstring name = path;
    ITEMIDLIST* list = nullptr;
    if (FAILED(folder.ParseDisplayName(owner, nullptr, name.data(), nullptr, &list, nullptr)))
        list = nullptr;
    return TItemIdList(list, TItemIdListDeleter{&allocator});
}

bool TFolderListing::Open(const std::wstring& path, HWND owner, DWORD flags) {
    if (!shell_.Open())
        return false;
    list_ = ParsePath(*shell_.Desktop.Get(), path, owner, Allocator());
    if (!list_ || FAILED(shell_.Desktop->BindToObject(list_.get(), nullptr, IID_IShellFolder,
                                                      folder_.OutVoid())))
        return false;
    shell_.Desktop.Reset();
    // S_FALSE passes SUCCEEDED but brings no enumerator, so only S_OK lets Next run.
    return folder_->EnumObjects(owner, flags, items_.Out()) == S_OK && items_;
}

bool TFolderListing::Next(TItemIdList& item) {
    ITEMIDLIST* fetched = nullptr;
    if (items_->Next(1, &fetched, nullptr) != S_OK)
        return false;
    item = TItemIdList(fetched, TItemIdListDeleter{&Allocator()});
    return true;
}

std::wstring TFolderListing::NameOf(const ITEMIDLIST* item) const {
    return DisplayNameOf(*folder_.Get(), item, SHGDN_INFOLDER | SHGDN_FORPARSING, Allocator());
}
