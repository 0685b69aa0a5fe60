#pragma once

#include "comctrls/TreeNode.h"
#include "controls/Control.h"
#include <functional>
#include <memory>
#include <vector>

enum class TSortType { None, Text };
using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVChangingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowChange)>;
using TTVExpandingEvent =
    std::function<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;

// The base of tree controls. The nodes live in the window; the tree owns
// their objects.
class TCustomTreeView : public TControl {
public:
    explicit TCustomTreeView(TComponent* owner);
    ~TCustomTreeView() override;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool hide);
    int Indent() const { return indent_; }
    void SetIndent(int indent);
    TSortType SortType() const { return sortType_; }
    // Sorting by text sorts every level of the tree at once.
    void SetSortType(TSortType sortType);

    TTreeNode* AddChild(TTreeNode* parent, const std::string& text) {
        return AddChildObject(parent, text, nullptr);
    }
    TTreeNode* AddChildObject(TTreeNode* parent, const std::wstring& text, void* data);
    TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
    void DeleteNode(TTreeNode* node);
    void ClearNodes();
    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    // The nodes in the order they were added, whether or not a window shows them.
    TTreeNode* Nodes(int index) const { return nodes_.at(index).get(); }
    TTreeNode* GetFirstNode();
    TTreeNode* Selected();
    void SetSelected(TTreeNode* node);
    // Sorts the children of every node by text, in the system's word order
    // (lstrcmpW, which orders ANSI texts as lstrcmpA does).
    void AlphaSort();

    TTreeNode* NodeFromItem(HTREEITEM item);

    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVExpandingEvent OnExpanding;

    // Asked before a node opens; raises OnExpanding.
    virtual bool CanExpand(TTreeNode* node);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    bool Reflected(TMessage& message) override;
    virtual bool CanChange(TTreeNode* node);
    virtual void Change(TTreeNode* node);
    // Asked when the window first shows a node whose images were not set; a
    // tree that finds them only when needed sets them here.
    virtual void GetImageIndex(TTreeNode* node);

private:
    friend class TTreeNode;
    void AnswerDisplayInfo(NMTVDISPINFOW& info);
    void SortChildren(HTREEITEM parent);
    void ForgetSubtree(TTreeNode* node);

    bool readOnly_ = false;
    bool hideSelection_ = true;
    int indent_ = 19;
    TSortType sortType_ = TSortType::None;
    std::vector<std::unique_ptr<TTreeNode>> nodes_;
    const TTreeNode* asked_ = nullptr; // the node whose images are being asked for
};
