#pragma once

#include "comctrls/TreeView.h"
#include "filectrl/FolderWatcher.h"
#include "Shell.h"
#include <shlobj.h>
#include <map>
#include <set>
#include <string>

// The folders of one drive as the shell shows them: one root node for the
// drive, whose subfolders are listed when a node first opens. Each node shows
// the folder's exact name and carries its exact path, a wide string from the
// shell's allocator.
class TFolderTree : public TCustomTreeView {
public:
    explicit TFolderTree(TComponent* owner);
    ~TFolderTree() override;

    char Drive() const { return drive_; }
    void SetDrive(char letter);
    // The selected folder's exact path: "X:\" for the root, else its path
    // without a trailing backslash; empty when no folder is selected.
    std::wstring GetFolderPath();
    // The node of a folder of the drive shown, listing the folders above it
    // on the way as opening them would; null when there is none.
    TTreeNode* FindFolder(const std::wstring& path);

    bool CanExpand(TTreeNode* node) override;

protected:
    void Loaded() override;
    void CreateWnd() override;
    void GetImageIndex(TTreeNode* node) override;

private:
    void InitFolderTree();
    bool SetFolderViewImage(const std::wstring& path);
    TTreeNode* SetRootFolder(const std::wstring& path);
    void AddSubFolder(TTreeNode* node, const std::wstring& path);
    // Adds the subfolders not shown yet; returns the paths of all it found.
    std::set<std::wstring> AddSubFolder(TTreeNode* node, const std::wstring& path,
                                        const std::set<std::wstring>& shown);
    // Each adds to found the paths of all the subfolders it finds; false
    // when the folder cannot be listed.
    bool AddShellSubFolders(TTreeNode* node, const std::wstring& path,
                            const std::set<std::wstring>& shown, std::set<std::wstring>& found);
    bool AddDiskSubFolders(TTreeNode* node, const std::wstring& path,
                           const std::set<std::wstring>& shown, std::set<std::wstring>& found);
    // The folders whose subfolders are listed are watched for folders made and removed.
    void WatchListedFolders();
    void SubFoldersChanged(const std::wstring& folder);
    bool HoldsSelection(TTreeNode* node);
    void DeleteFolderNode(TTreeNode* node);
    bool IsHasSubFolder(const std::wstring& path);
    std::wstring GetFolderName(IShellFolder* folder, const ITEMIDLIST* item, int flags);
    void SetNomalandSelectedIcon(TTreeNode* node, const ITEMIDLIST* item);
    void SetFolderIcons(TTreeNode* node);
    void ReleaseTreeNodeData();
    // The shell's allocator held for the lists kept until their icons are asked for.
    bool KeepsAllocator();
    wchar_t* CopyPath(IMalloc& allocator, const std::wstring& path);

    char drive_ = 0;
    // The folders whose icons the shell has not been asked for yet: asking
    // costs milliseconds a folder under Wine, so it waits until a folder is shown.
    TComPtr<IMalloc> allocator_;
    std::map<const TTreeNode*, TItemIdList> unaskedIcons_;
    std::set<std::wstring> listedFolders_;
    TFolderWatcher subFolders_{FILE_NOTIFY_CHANGE_DIR_NAME};
};

namespace FolderTree {
void Register();
}
