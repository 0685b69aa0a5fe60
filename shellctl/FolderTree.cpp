#include "FolderTree.h"
#include "classes/ComponentPalette.h"
#include "controls/UpdateBatch.h"
#include "Shell.h"
#include <cctype>

namespace {
char UpperLetter(char letter) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}
} // namespace

TFolderTree::TFolderTree(TComponent* owner) : TCustomTreeView(owner) {
    SetReadOnly(true);
}

TFolderTree::~TFolderTree() {
    ReleaseTreeNodeData();
}

void TFolderTree::SetDrive(char letter) {
    if (UpperLetter(letter) == UpperLetter(drive_))
        return;
    drive_ = UpperLetter(letter);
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
    char root[4] = "C:\\";
    if (drive_ == 0) {
        char windows[MAX_PATH] = "";
        GetWindowsDirectoryA(windows, MAX_PATH);
        drive_ = windows[0];
    }
    root[0] = drive_;
    const TUpdateBatch batch(*this);
    SetFolderViewImage(root);
    TTreeNode* rootNode = SetRootFolder(root);
    if (rootNode) {
        AddSubFolder(rootNode, root);
        rootNode->Expand(false);
    }
}

bool TFolderTree::SetFolderViewImage(const std::string& path) {
    SHFILEINFOA info{};
    const auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (!images)
        return false;
    Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    return true;
}

char* TFolderTree::CopyPath(IMalloc& allocator, const std::string& path) {
    auto* copy = static_cast<char*>(allocator.Alloc(path.size() + 1));
    if (copy)
        lstrcpyA(copy, path.c_str());
    return copy;
}

TTreeNode* TFolderTree::SetRootFolder(const std::string& path) {
    TShellSession shell;
    ReleaseTreeNodeData();
    ClearNodes();
    if (!shell.Open())
        return nullptr;
    TItemIdList drive = ParsePath(*shell.Desktop.Get(), path, nullptr, *shell.Allocator.Get());
    if (!drive)
        return nullptr;
    const std::string text = GetFolderName(shell.Desktop.Get(), drive.get(), SHGDN_INFOLDER);
    const std::string parsing = GetFolderName(shell.Desktop.Get(), drive.get(), SHGDN_FORPARSING);
    TTreeNode* node = AddChildObject(nullptr, text, CopyPath(*shell.Allocator.Get(), parsing));
    SetNomalandSelectedIcon(node, drive.get());
    return node;
}

void TFolderTree::AddSubFolder(TTreeNode* node, const std::string& path) {
    TFolderListing listing;
    if (!listing.Open(path, Handle(), SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN))
        return;
    SetSortType(TSortType::None);
    TItemIdList item(nullptr, TItemIdListDeleter{&listing.Allocator()});
    while (listing.Next(item)) {
        IShellFolder* folder = listing.Folder();
        const std::string text = GetFolderName(folder, item.get(), SHGDN_INFOLDER);
        const std::string childPath = GetFolderName(folder, item.get(), SHGDN_FORPARSING);
        TTreeNode* child = AddChildObject(node, text, CopyPath(listing.Allocator(), childPath));
        if (IsHasSubFolder(folder, item.get()))
            child->SetHasChildren(true);
        const TItemIdList full(ILCombine(listing.FolderList(), item.get()),
                               TItemIdListDeleter{&listing.Allocator()});
        if (full)
            SetNomalandSelectedIcon(child, full.get());
    }
    SetSortType(TSortType::Text);
}

bool TFolderTree::IsHasSubFolder(IShellFolder* folder, const ITEMIDLIST* item) {
    const std::string pattern = GetFolderName(folder, item, SHGDN_FORPARSING) + "\\*.*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    const DWORD skipped = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    bool hasSubFolder = false;
    do {
        hasSubFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                       !(found.dwFileAttributes & skipped) && found.cFileName[0] != '.';
    } while (!hasSubFolder && FindNextFileA(search, &found));
    FindClose(search);
    return hasSubFolder;
}

std::string TFolderTree::GetFolderName(IShellFolder* folder, const ITEMIDLIST* item, int flags) {
    TComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(allocator.Out())))
        return "";
    return DisplayNameOf(*folder, item, static_cast<DWORD>(flags), *allocator.Get());
}

void TFolderTree::SetNomalandSelectedIcon(TTreeNode* node, const ITEMIDLIST* item) {
    SHFILEINFOA info{};
    const auto path = reinterpret_cast<const char*>(item);
    SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON);
    node->SetImageIndex(info.iIcon);
    SHGetFileInfoA(path, 0, &info, sizeof info,
                   SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON | SHGFI_OPENICON);
    node->SetSelectedIndex(info.iIcon);
}

void TFolderTree::ReleaseTreeNodeData() {
    if (NodeCount() == 0)
        return;
    TComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(allocator.Out())))
        return;
    for (int i = 0; i < NodeCount(); ++i) {
        allocator->Free(Nodes(i)->Data());
        Nodes(i)->SetData(nullptr);
    }
}

std::string TFolderTree::GetFolderPath() {
    TTreeNode* node = Selected();
    return node && node->Data() ? static_cast<const char*>(node->Data()) : "";
}

namespace {
std::string PathOf(const TTreeNode* node) {
    return node->Data() ? static_cast<const char*>(node->Data()) : "";
}

bool SameFolder(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Whether the folder lies inside the one at path; a root's path ends in a backslash.
bool Inside(const std::string& folder, const std::string& path) {
    if (path.empty())
        return false;
    const std::string prefix = path.back() == '\\' ? path : path + "\\";
    return folder.size() > prefix.size() && SameFolder(folder.substr(0, prefix.size()), prefix);
}
} // namespace

TTreeNode* TFolderTree::FindFolder(const std::string& path) {
    TTreeNode* node = GetFirstNode();
    while (node && !SameFolder(PathOf(node), path)) {
        if (!Inside(path, PathOf(node)))
            return nullptr;
        CanExpand(node);
        TTreeNode* child = node->GetFirstChild();
        while (child && !SameFolder(PathOf(child), path) && !Inside(path, PathOf(child)))
            child = child->GetNextSibling();
        node = child;
    }
    return node;
}

bool TFolderTree::CanExpand(TTreeNode* node) {
    if (node->HasChildren() && !node->GetFirstChild() && node->Data())
        AddSubFolder(node, static_cast<const char*>(node->Data()));
    return TCustomTreeView::CanExpand(node);
}

namespace FolderTree {
void Register() {
    RegisterComponent("Zelk", "TFolderTree",
                      [](TComponent* owner) { return new TFolderTree(owner); });
}
} // namespace FolderTree
