/*
 * Keeps a node's text, images and button flag in the object and sends each change to the window's
 * item through Update. The node's relatives are not stored: Relative asks the window each time and
 * the tree's NodeFromItem turns the handle into an object, so a sort needs no bookkeeping here.
 * Both directions rest on item_, which the tree fills in when it inserts the node.
 */
#include "comctrls/TreeNode.h"
#include "comctrls/TreeView.h"
#include "sysutils/SysUtils.h"

std::string TTreeNode::Text() const {
    return WideToText(text_);
}

void TTreeNode::SetText(const std::wstring& text) {
    text_ = text;
    Update(TVIF_TEXT);
}

void TTreeNode::SetText(const std::string& text) {
    SetText(TextToWide(text));
}

void TTreeNode::SetImageIndex(int index) {
    imageIndex_ = index;
    // Setting one image counts as knowing both: the tree's GetImageIndex is not asked any more,
    // and an index not set is answered as -1.
    imagesKnown_ = true;
    Update(TVIF_IMAGE);
}

void TTreeNode::SetSelectedIndex(int index) {
    selectedIndex_ = index;
    imagesKnown_ = true;
    Update(TVIF_SELECTEDIMAGE);
}

void TTreeNode::SetHasChildren(bool hasChildren) {
    hasChildren_ = hasChildren;
    Update(TVIF_CHILDREN);
}

void TTreeNode::Update(UINT mask) const {
    // The window is asking for this node's images: the answer tells it.
    if (owner_.asked_ == this)
        return;
    // The window reads only the fields named in the mask, so all can be filled in whichever one
    // changed.
    TVITEMW item{};
    item.mask = mask | TVIF_HANDLE;
    item.hItem = item_;
    item.pszText = const_cast<wchar_t*>(text_.c_str());
    item.iImage = imageIndex_;
    item.iSelectedImage = selectedIndex_;
    item.cChildren = hasChildren_ ? 1 : 0;
    // The control keeps its texts in wide characters, whatever its window's kind.
    owner_.Perform(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

TTreeNode* TTreeNode::Relative(UINT relation) const {
    auto item = reinterpret_cast<HTREEITEM>(
        owner_.Perform(TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item_)));
    return owner_.NodeFromItem(item);
}

TTreeNode* TTreeNode::Parent() const {
    return Relative(TVGN_PARENT);
}

TTreeNode* TTreeNode::GetFirstChild() const {
    return Relative(TVGN_CHILD);
}

TTreeNode* TTreeNode::GetNextSibling() const {
    return Relative(TVGN_NEXT);
}

TTreeNode* TTreeNode::GetNext() const {
    if (TTreeNode* child = GetFirstChild())
        return child;
    // With A holding A1, and B after A, A1 has neither child nor sibling, so the climb reaches A
    // and returns B. The last node climbs past its root and gives null.
    for (const TTreeNode* node = this; node; node = node->Parent())
        if (TTreeNode* sibling = node->GetNextSibling())
            return sibling;
    return nullptr;
}

int TTreeNode::Count() const {
    int count = 0;
    for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        ++count;
    return count;
}

bool TTreeNode::Expanded() const {
    return owner_.Perform(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_), TVIS_EXPANDED) &
           TVIS_EXPANDED;
}

void TTreeNode::Expand(bool recurse) {
    // The window asks CanExpand itself, through its notification, on a
    // node's first expansion only.
    const bool expandedBefore =
        owner_.Perform(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_), TVIS_EXPANDEDONCE) &
        TVIS_EXPANDEDONCE;
    // Asking here on a first expansion too would raise OnExpanding twice.
    if (expandedBefore && !owner_.CanExpand(this))
        return;
    owner_.Perform(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item_));
    // The children are read after the expansion, so those an OnExpanding handler has just added
    // are opened too.
    if (recurse)
        for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->Expand(true);
}

void TTreeNode::Collapse() {
    owner_.Perform(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item_));
}

bool TTreeNode::Selected() const {
    return owner_.Selected() == this;
}
