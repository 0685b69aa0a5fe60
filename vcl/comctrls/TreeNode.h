#pragma once

#include "classes/Object.h"
#include <string>
#include <windows.h>
#include <commctrl.h>

class TCustomTreeView;

// One node of a tree view. The node's place in the tree lives in the window.
// Its text is wide text, so that a name Shift-JIS lacks is shown as it is.
class TTreeNode : public TObject {
public:
    TTreeNode(TCustomTreeView& owner, const std::wstring& text, void* data)
        : owner_(owner), text_(text), data_(data) {}

    TCustomTreeView& TreeView() const { return owner_; }
    HTREEITEM ItemId() const { return item_; }

    // The text exactly as the node shows it.
    const std::wstring& WideText() const { return text_; }
    // The text as the program's text: "?" for what Shift-JIS lacks.
    std::string Text() const;
    void SetText(const std::wstring& text);
    void SetText(const std::string& text);
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int index);
    // Shows an expand button before any child exists.
    bool HasChildren() const { return hasChildren_; }
    void SetHasChildren(bool hasChildren);

    TTreeNode* Parent() const;
    TTreeNode* GetFirstChild() const;
    TTreeNode* GetNextSibling() const;
    // The next node in the order of the whole tree: children before siblings.
    TTreeNode* GetNext() const;
    int Count() const;
    bool Expanded() const;
    // Asks the tree first, as a click on the expand button would.
    void Expand(bool recurse);
    void Collapse();
    bool Selected() const;

private:
    friend class TCustomTreeView;
    void Update(UINT mask) const;
    TTreeNode* Relative(UINT relation) const;

    TCustomTreeView& owner_;
    HTREEITEM item_ = nullptr;
    std::wstring text_;
    void* data_;
    int imageIndex_ = -1;
    int selectedIndex_ = -1;
    bool hasChildren_ = false;
    // Whether the images are set: until then the window asks the tree for them.
    bool imagesKnown_ = false;
};
