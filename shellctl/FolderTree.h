#pragma once

#include "comctrls/TreeView.h"
#include <shlobj.h>
#include <string>

// The folders of one drive as the shell shows them: one root node for the
// drive, whose subfolders are listed when a node first opens. Each node
// carries the folder's path as a string from the shell's allocator.
class TFolderTree : public TCustomTreeView {
public:
    explicit TFolderTree(TComponent* owner);
    ~TFolderTree() override;

    char Drive() const { return drive_; }
    void SetDrive(char letter);
    // The selected folder: "X:\" for the root, else its path without a
    // trailing backslash; empty when no folder is selected.
    std::string GetFolderPath();
    // The node of a folder of the drive shown, listing the folders above it
    // on the way as opening them would; null when there is none.
    TTreeNode* FindFolder(const std::string& path);

    bool CanExpand(TTreeNode* node) override;

protected:
    void Loaded() override;
    void CreateWnd() override;

private:
    void InitFolderTree();
    bool SetFolderViewImage(const std::string& path);
    TTreeNode* SetRootFolder(const std::string& path);
    void AddSubFolder(TTreeNode* node, const std::string& path);
    bool IsHasSubFolder(IShellFolder* folder, const ITEMIDLIST* item);
    std::string GetFolderName(IShellFolder* folder, const ITEMIDLIST* item, int flags);
    void SetNomalandSelectedIcon(TTreeNode* node, const ITEMIDLIST* item);
    void ReleaseTreeNodeData();
    char* CopyPath(IMalloc& allocator, const std::string& path);

    char drive_ = 0;
};

namespace FolderTree {
void Register();
}
