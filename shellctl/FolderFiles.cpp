/*
 * Walks the files of a folder through either a shell listing or, for a path the shell cannot take,
 * a file search. Open chooses between them, and from then on a set listing_ tells the other
 * methods which one to ask. Next must succeed before the name, find data or type name is read, as
 * these describe the file it last reached.
 */
#include "FolderFiles.h"

bool TFolderFiles::Open(const std::wstring& path, HWND owner) {
    if (!ShellReaches(path)) {
        search_ = std::make_unique<TFileSearch>(JoinedPath(path, L"*"));
        // A folder that lists nothing at all (not even "." for a folder) is none.
        return search_->Opened();
    }
    listing_ = std::make_unique<TFolderListing>();
    if (!listing_->Open(path, owner, SHCONTF_NONFOLDERS))
        return false;
    // The item is freed through the listing's allocator, so it is set up only once the listing is
    // open. item_ is declared after listing_ and is therefore destroyed before it.
    item_ = TItemIdList(nullptr, TItemIdListDeleter{&listing_->Allocator()});
    return true;
}

bool TFolderFiles::Next() {
    if (listing_)
        return listing_->Next(item_);
    // The search already stands on its first entry when opened; advancing on the first call would
    // lose that file.
    if (started_)
        search_->Next();
    started_ = true;
    return search_->Found();
}

std::wstring TFolderFiles::Name() const {
    return listing_ ? listing_->NameOf(item_.get()) : search_->Name();
}

bool TFolderFiles::FindData(WIN32_FIND_DATAW& data) const {
    if (!listing_) {
        data = search_->Data();
        return true;
    }
    return SUCCEEDED(SHGetDataFromIDListW(listing_->Folder(), item_.get(), SHGDFIL_FINDDATA,
                                          &data, sizeof data));
}

std::wstring TFolderFiles::TypeName() const {
    SHFILEINFOW type{};
    if (!listing_) {
        // The shell names a type by the file's extension alone.
        SHGetFileInfoW(search_->Name().c_str(), FILE_ATTRIBUTE_NORMAL, &type, sizeof type,
                       SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES);
        return type.szTypeName;
    }
    // The shell needs an id list that starts at the desktop, while item_ is relative to its
    // folder. The combined list is a new allocation, which full frees.
    const TItemIdList full(ILCombine(listing_->FolderList(), item_.get()),
                           TItemIdListDeleter{&listing_->Allocator()});
    // SHGFI_PIDL makes the shell read the first argument as an id list, hence the cast to a path
    // pointer.
    SHGetFileInfoW(reinterpret_cast<const wchar_t*>(full.get()), 0, &type, sizeof type,
                   SHGFI_TYPENAME | SHGFI_PIDL);
    return type.szTypeName;
}
