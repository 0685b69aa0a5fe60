/*
 * Shows the folders of a drive as a tree that is filled one level at a time. A node's data is its
 * path, allocated with the shell's allocator and freed by ReleaseTreeNodeData or DeleteFolderNode.
 * CanExpand has AddSubFolder list a folder when its children are first needed, and each folder
 * listed is then watched. A reported change comes back through SubFoldersChanged, which adds and
 * removes nodes to match the folder. Icons of shell items can wait in unaskedIcons_ until
 * GetImageIndex is called for their node.
 */
#include "FolderTree.h"
#include "classes/ComponentPalette.h"
#include "controls/UpdateBatch.h"
#include "Shell.h"
#include "sysutils/SysUtils.h"
#include <cctype>

namespace {
char UpperLetter(char letter) {
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the inner cast.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}
} // namespace

TFolderTree::TFolderTree(TComponent* owner) : TCustomTreeView(owner) {
    SetReadOnly(true);
}

TFolderTree::~TFolderTree() {
    // The paths are plain pointers in the nodes' data, so they are freed here while the nodes can
    // still be reached.
    ReleaseTreeNodeData();
}

void TFolderTree::SetDrive(char letter) {
    // Case is ignored, so setting 'c' after 'C' does not rebuild the tree.
    if (UpperLetter(letter) == UpperLetter(drive_))
        return;
    drive_ = UpperLetter(letter);
    // During loading the letter is only stored; Loaded builds the tree afterwards.
    if (!IsLoading())
        InitFolderTree();
}

void TFolderTree::Loaded() {
    TCustomTreeView::Loaded();
    InitFolderTree();
}

void TFolderTree::CreateWnd() {
    // A new window starts without nodes; their paths go first.
    ReleaseTreeNodeData();
    TCustomTreeView::CreateWnd();
    if (!IsLoading())
        InitFolderTree();
}

void TFolderTree::InitFolderTree() {
    // Without a window there is nothing to show; making it builds the tree.
    if (!HandleAllocated())
        return;
    // With no drive chosen, the one Windows is installed on is taken: "C:\Windows" gives 'C'.
    if (drive_ == 0) {
        wchar_t windows[MAX_PATH] = L"";
        GetWindowsDirectoryW(windows, MAX_PATH);
        drive_ = static_cast<char>(windows[0]);
    }
    const std::wstring root{static_cast<wchar_t>(drive_), L':', L'\\'};
    const TUpdateBatch batch(*this);
    SetFolderViewImage(root);
    TTreeNode* rootNode = SetRootFolder(root);
    if (rootNode) {
        // Lists the first level before the root is expanded, so its children are there to show.
        AddSubFolder(rootNode, root);
        rootNode->Expand(false);
    }
}

bool TFolderTree::SetFolderViewImage(const std::wstring& path) {
    SHFILEINFOW info{};
    // With SHGFI_SYSICONINDEX the return value is the system's image list, to which the icon
    // indexes set on the nodes refer. The system owns the list, so it must not be destroyed here.
    const auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (!images)
        return false;
    Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    return true;
}

wchar_t* TFolderTree::CopyPath(IMalloc& allocator, const std::wstring& path) {
    // Room for the terminator is included: "C:\" takes 4 characters, 8 bytes. The memory must come
    // from the shell's allocator because that is what frees it later. If it runs out, the node
    // gets a null path, which PathOf reads as empty.
    auto* copy = static_cast<wchar_t*>(allocator.Alloc((path.size() + 1) * sizeof(wchar_t)));
    if (copy)
        lstrcpyW(copy, path.c_str());
    return copy;
}

TTreeNode* TFolderTree::SetRootFolder(const std::wstring& path) {
    TShellSession shell;
    // Must precede ClearNodes, as the paths can be reached only through the nodes.
    ReleaseTreeNodeData();
    ClearNodes();
    if (!shell.Open())
        return nullptr;
    TItemIdList drive = ParsePath(*shell.Desktop.Get(), path, nullptr, *shell.Allocator.Get());
    if (!drive)
        return nullptr;
    const std::wstring text = GetFolderName(shell.Desktop.Get(), drive.get(), SHGDN_INFOLDER);
    // The display name becomes the label; the parsing name is the path by which the node is found
    // and listed.
    const std::wstring parsing = GetFolderName(shell.Desktop.Get(), drive.get(), SHGDN_FORPARSING);
    TTreeNode* node = AddChildObject(nullptr, text, CopyPath(*shell.Allocator.Get(), parsing));
    SetNomalandSelectedIcon(node, drive.get());
    return node;
}

void TFolderTree::AddSubFolder(TTreeNode* node, const std::wstring& path) {
    // An empty set of shown paths means that every subfolder found gets a node.
    AddSubFolder(node, path, {});
}

std::set<std::wstring> TFolderTree::AddSubFolder(TTreeNode* node, const std::wstring& path,
                                                 const std::set<std::wstring>& shown) {
    std::set<std::wstring> found;
    // Sorting is off while children are added and comes back once they are all in, so the
    // insertions need not each find their sorted place.
    SetSortType(TSortType::None);
    const bool listed = ShellReaches(path) ? AddShellSubFolders(node, path, shown, found)
                                           : AddDiskSubFolders(node, path, shown, found);
    SetSortType(TSortType::Text);
    // A folder that could not be listed is not added to the watched ones, and its result is an
    // empty set.
    if (listed) {
        listedFolders_.insert(path);
        WatchListedFolders();
    }
    return found;
}

bool TFolderTree::AddShellSubFolders(TTreeNode* node, const std::wstring& path,
                                     const std::set<std::wstring>& shown,
                                     std::set<std::wstring>& found) {
    TFolderListing listing;
    if (!listing.Open(path, Handle(), SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN))
        return false;
    TItemIdList item(nullptr, TItemIdListDeleter{&listing.Allocator()});
    while (listing.Next(item)) {
        IShellFolder* folder = listing.Folder();
        // The shell cuts a path it cannot hold; the folder's own is its name
        // below this one's.
        const std::wstring joined = JoinedPath(path, listing.NameOf(item.get()));
        const std::wstring childPath =
            ShellReaches(joined) ? GetFolderName(folder, item.get(), SHGDN_FORPARSING) : joined;
        // Recorded before the test for shown nodes, because SubFoldersChanged takes a path absent
        // from this set for a folder that is gone.
        found.insert(childPath);
        if (shown.count(childPath))
            continue;
        const std::wstring text = GetFolderName(folder, item.get(), SHGDN_INFOLDER);
        TTreeNode* child = AddChildObject(node, text, CopyPath(listing.Allocator(), childPath));
        // Only marks the child as expandable; its own subfolders get nodes when CanExpand lists
        // them.
        if (IsHasSubFolder(childPath))
            child->SetHasChildren(true);
        // The icon query needs an id list from the desktop down, not one relative to this folder.
        TItemIdList full(ILCombine(listing.FolderList(), item.get()),
                         TItemIdListDeleter{&listing.Allocator()});
        // Puts the icon query off by keeping the id list under its node. The list is handed to a
        // deleter on allocator_, because the listing and its allocator reference end with this
        // method. Without allocator_ the icons are asked for at once.
        if (full && KeepsAllocator())
            unaskedIcons_.emplace(child, TItemIdList(full.release(), {allocator_.Get()}));
        else if (full)
            SetNomalandSelectedIcon(child, full.get());
    }
    return true;
}

// A folder whose path the shell cannot take is listed from the file system:
// its subfolders by their exact names, hidden ones too, with the icons of a folder.
bool TFolderTree::AddDiskSubFolders(TTreeNode* node, const std::wstring& path,
                                    const std::set<std::wstring>& shown,
                                    std::set<std::wstring>& found) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW(LongPathForm(JoinedPath(path, L"*")).c_str(), FindExInfoBasic,
                                     &entry, FindExSearchLimitToDirectories, nullptr, 0);
    // The paths of the new nodes come from allocator_, so without it the listing is given up,
    // after closing a search that did open.
    if (search == INVALID_HANDLE_VALUE || !KeepsAllocator()) {
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        return false;
    }
    do {
        const std::wstring name = entry.cFileName;
        // The limit to directories is only a hint that a file system may ignore, so files still
        // have to be passed over here.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"." || name == L"..")
            continue;
        const std::wstring childPath = JoinedPath(path, name);
        found.insert(childPath);
        if (shown.count(childPath))
            continue;
        TTreeNode* child = AddChildObject(node, name, CopyPath(*allocator_.Get(), childPath));
        if (IsHasSubFolder(childPath))
            child->SetHasChildren(true);
        // There is no id list to keep for later, so these nodes get their icons straight away.
        SetFolderIcons(child);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return true;
}

bool TFolderTree::IsHasSubFolder(const std::wstring& path) {
    const std::wstring pattern = LongPathForm(JoinedPath(path, L"*.*"));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    const DWORD skipped = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    bool hasSubFolder = false;
    do {
        // Hidden and system folders do not count, and the test of the first character rules out
        // "." and ".." along with other names that begin with a dot. One match ends the loop, so a
        // large folder is read no further than needed.
        hasSubFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                       !(found.dwFileAttributes & skipped) && found.cFileName[0] != '.';
    } while (!hasSubFolder && FindNextFileW(search, &found));
    FindClose(search);
    return hasSubFolder;
}

std::wstring TFolderTree::GetFolderName(IShellFolder* folder, const ITEMIDLIST* item, int flags) {
    TComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(allocator.Out())))
        return L"";
    return DisplayNameOf(*folder, item, static_cast<DWORD>(flags), *allocator.Get());
}

// What the shell shows for any folder, asked by its kind alone.
void TFolderTree::SetFolderIcons(TTreeNode* node) {
    SHFILEINFOW info{};
    const UINT flags = SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
    SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags);
    node->SetImageIndex(info.iIcon);
    SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags | SHGFI_OPENICON);
    node->SetSelectedIndex(info.iIcon);
}

void TFolderTree::SetNomalandSelectedIcon(TTreeNode* node, const ITEMIDLIST* item) {
    SHFILEINFOW info{};
    const auto path = reinterpret_cast<const wchar_t*>(item);
    // SHGFI_PIDL makes the shell take the pointer as an id list starting at the desktop; callers
    // must not pass one relative to a folder.
    SHGetFileInfoW(path, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON);
    node->SetImageIndex(info.iIcon);
    // Asks again for the open form of the icon, which the node shows while selected.
    SHGetFileInfoW(path, 0, &info, sizeof info,
                   SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON | SHGFI_OPENICON);
    node->SetSelectedIndex(info.iIcon);
}

bool TFolderTree::KeepsAllocator() {
    // Fetched on first use and then kept. The id lists in unaskedIcons_ are freed through it, so
    // it must not be released before them.
    return allocator_ || SUCCEEDED(SHGetMalloc(allocator_.Out()));
}

void TFolderTree::GetImageIndex(TTreeNode* node) {
    const auto unasked = unaskedIcons_.find(node);
    if (unasked == unaskedIcons_.end())
        return;
    SetNomalandSelectedIcon(node, unasked->second.get());
    // Dropping the entry frees the id list and makes later calls for this node return at once.
    unaskedIcons_.erase(unasked);
}

void TFolderTree::ReleaseTreeNodeData() {
    // The keys are node pointers, which would dangle once the nodes are gone.
    unaskedIcons_.clear();
    listedFolders_.clear();
    // An empty list ends the watch on the folders of the old tree.
    subFolders_.Watch({});
    if (NodeCount() == 0)
        return;
    TComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(allocator.Out())))
        return;
    for (int i = 0; i < NodeCount(); ++i) {
        allocator->Free(Nodes(i)->Data());
        // Cleared so that a second call, such as the destructor's after a rebuild, does not free
        // the same path twice.
        Nodes(i)->SetData(nullptr);
    }
}

namespace {
std::wstring PathOf(const TTreeNode* node) {
    return node->Data() ? static_cast<const wchar_t*>(node->Data()) : L"";
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    // Ignores case, so "C:\Data" and "c:\data" are one folder.
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// Whether the folder lies inside the one at path; a root's path ends in a backslash.
bool Inside(const std::wstring& folder, const std::wstring& path) {
    if (path.empty())
        return false;
    // The closing backslash keeps "C:\Work2" from counting as inside "C:\Work". "C:\" already has
    // one and is used as it is.
    const std::wstring prefix = path.back() == L'\\' ? path : path + L"\\";
    // The size test makes a folder not lie inside itself, and ensures that substr yields a full
    // prefix to compare.
    return folder.size() > prefix.size() && SameFolder(folder.substr(0, prefix.size()), prefix);
}
} // namespace

std::wstring TFolderTree::GetFolderPath() {
    TTreeNode* node = Selected();
    return node ? PathOf(node) : L"";
}

TTreeNode* TFolderTree::FindFolder(const std::wstring& path) {
    // Goes down one level per turn: for "C:\A\B" it passes "C:\" and "C:\A" before it returns the
    // node of "C:\A\B". It ends with null where no child leads further.
    TTreeNode* node = GetFirstNode();
    while (node && !SameFolder(PathOf(node), path)) {
        if (!Inside(path, PathOf(node)))
            return nullptr;
        // Called for its side effect: it lists the children of a node that has not been opened
        // yet, so that the search can go on below it.
        CanExpand(node);
        TTreeNode* child = node->GetFirstChild();
        while (child && !SameFolder(PathOf(child), path) && !Inside(path, PathOf(child)))
            child = child->GetNextSibling();
        node = child;
    }
    return node;
}

void TFolderTree::WatchListedFolders() {
    // The handler is set on the first listing and stays for later watches.
    if (!subFolders_.OnChange)
        subFolders_.OnChange = [this](const std::wstring& folder) { SubFoldersChanged(folder); };
    // The set gives the folders sorted and without duplicates, so an unchanged selection of
    // folders compares equal below.
    std::vector<std::wstring> folders(listedFolders_.begin(), listedFolders_.end());
    // Watching anew would miss what changes meanwhile.
    if (folders != subFolders_.Folders())
        subFolders_.Watch(folders);
}

// The node's subfolders as the folder has them now. A folder that holds the
// selection stays: taking it would list another folder unasked.
void TFolderTree::SubFoldersChanged(const std::wstring& folder) {
    TTreeNode* node = FindFolder(folder);
    if (!node)
        return;
    std::set<std::wstring> shown;
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        shown.insert(PathOf(child));
    // Adds nodes only for paths not yet shown, and returns all the folders present, old and new,
    // for the comparison below.
    const std::set<std::wstring> found = AddSubFolder(node, folder, shown);
    // Collected first and deleted afterwards, because deleting a node during the walk would take
    // away the link to its next sibling.
    std::vector<TTreeNode*> gone;
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (!found.count(PathOf(child)) && !HoldsSelection(child))
            gone.push_back(child);
    for (TTreeNode* child : gone)
        DeleteFolderNode(child);
    // Keeps the expand mark in step: it goes with the last child and comes back with the first.
    node->SetHasChildren(node->GetFirstChild() != nullptr);
}

bool TFolderTree::HoldsSelection(TTreeNode* node) {
    // Climbs from the selected node to the root, so the answer is true for the selection itself
    // and for each folder above it.
    for (TTreeNode* selected = Selected(); selected; selected = selected->Parent())
        if (selected == node)
            return true;
    return false;
}

// The node and those below it, with the paths they carry.
void TFolderTree::DeleteFolderNode(TTreeNode* node) {
    // Each call deletes the child it is given, so the first child is a new one every turn until
    // none is left.
    while (TTreeNode* child = node->GetFirstChild())
        DeleteFolderNode(child);
    // Needs the path, so it comes before the node's data is freed.
    listedFolders_.erase(PathOf(node));
    unaskedIcons_.erase(node);
    TComPtr<IMalloc> allocator;
    if (node->Data() && SUCCEEDED(SHGetMalloc(allocator.Out())))
        allocator->Free(node->Data());
    // Leaves no pointer to freed memory in the node while it is being deleted.
    node->SetData(nullptr);
    DeleteNode(node);
}

bool TFolderTree::CanExpand(TTreeNode* node) {
    // Lists only a node marked as having children but without any yet, so opening it again adds no
    // duplicates. A node without a path cannot be listed.
    if (node->HasChildren() && !node->GetFirstChild() && node->Data())
        AddSubFolder(node, PathOf(node));
    return TCustomTreeView::CanExpand(node);
}

namespace FolderTree {
void Register() {
    RegisterComponent("Zelk", "TFolderTree",
                      [](TComponent* owner) { return new TFolderTree(owner); });
}
} // namespace FolderTree
