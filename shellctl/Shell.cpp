#include "Shell.h"
#include <vector>

bool TShellSession::Open() {
    return SUCCEEDED(SHGetMalloc(Allocator.Out())) && SUCCEEDED(SHGetDesktopFolder(Desktop.Out()));
}

std::string StrRetText(STRRET& name, const ITEMIDLIST* item, IMalloc& allocator) {
    switch (name.uType) {
    case STRRET_CSTR:
        return name.cStr;
    case STRRET_OFFSET:
        return reinterpret_cast<const char*>(item) + name.uOffset;
    case STRRET_WSTR: {
        std::string text;
        const int size =
            WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            text.resize(static_cast<size_t>(size));
            WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, text.data(), size, nullptr, nullptr);
            text.resize(static_cast<size_t>(size - 1));
        }
        allocator.Free(name.pOleStr);
        return text;
    }
    default:
        return "";
    }
}

std::string DisplayNameOf(IShellFolder& folder, const ITEMIDLIST* item, DWORD flags,
                          IMalloc& allocator) {
    STRRET name{};
    if (FAILED(folder.GetDisplayNameOf(item, flags, &name)))
        return "";
    return StrRetText(name, item, allocator);
}

TItemIdList ParsePath(IShellFolder& folder, const std::string& path, HWND owner,
                      IMalloc& allocator) {
    const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<size_t>(size > 0 ? size : 1));
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), size);
    ITEMIDLIST* list = nullptr;
    if (FAILED(folder.ParseDisplayName(owner, nullptr, wide.data(), nullptr, &list, nullptr)))
        list = nullptr;
    return TItemIdList(list, TItemIdListDeleter{&allocator});
}

bool TFolderListing::Open(const std::string& path, HWND owner, DWORD flags) {
    if (!shell_.Open())
        return false;
    list_ = ParsePath(*shell_.Desktop.Get(), path, owner, Allocator());
    if (!list_ || FAILED(shell_.Desktop->BindToObject(list_.get(), nullptr, IID_IShellFolder,
                                                      folder_.OutVoid())))
        return false;
    shell_.Desktop.Reset();
    return folder_->EnumObjects(owner, flags, items_.Out()) == S_OK && items_;
}

bool TFolderListing::Next(TItemIdList& item) {
    ITEMIDLIST* fetched = nullptr;
    if (items_->Next(1, &fetched, nullptr) != S_OK)
        return false;
    item = TItemIdList(fetched, TItemIdListDeleter{&Allocator()});
    return true;
}
