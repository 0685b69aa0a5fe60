/*
 * Ties the items of the window to node objects: each item carries its node's address in lParam,
 * and NodeFromItem leads from an item back to the object, which nodes_ owns. Notifications from
 * the window arrive in Reflected, which passes them to the CanExpand, CanChange and Change hooks,
 * and these raise the events. Images are left open at insertion and supplied by AnswerDisplayInfo
 * when the window asks. An object has to outlive its item, so removals take the item out of the
 * window first.
 */
#include "comctrls/TreeView.h"
#include "classes/ScopeExit.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>

namespace {
// The window passes the lParam values of two items, which are the node addresses set in
// AddChildObject. Being noexcept, it lets no exception run through the control's own sorting code.
int CALLBACK CompareNodeTexts(LPARAM node1, LPARAM node2, LPARAM) noexcept {
    return lstrcmpW(reinterpret_cast<const TTreeNode*>(node1)->WideText().c_str(),
                    reinterpret_cast<const TTreeNode*>(node2)->WideText().c_str());
}
} // namespace

TCustomTreeView::TCustomTreeView(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
}

TCustomTreeView::~TCustomTreeView() {
    // The nodes of the window name their objects; the window goes first.
    Destroying();
    // The members, nodes_ among them, are freed before the base destructor runs; a window still
    // alive then would hold addresses of freed nodes.
    DestroyHandle();
}

void TCustomTreeView::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (HandleAllocated()) {
        // A live window takes the style bit at once; without one the flag is only stored, and
        // CreateParams applies it later.
        const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
        SetWindowLongW(Handle(), GWL_STYLE,
                       readOnly ? style & ~TVS_EDITLABELS : style | TVS_EDITLABELS);
    }
}

void TCustomTreeView::SetHideSelection(bool hide) {
    hideSelection_ = hide;
    if (HandleAllocated()) {
        const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
        // The style has the opposite sense of the flag: hiding the selection means removing
        // TVS_SHOWSELALWAYS.
        SetWindowLongW(Handle(), GWL_STYLE,
                       hide ? style & ~TVS_SHOWSELALWAYS : style | TVS_SHOWSELALWAYS);
    }
}

void TCustomTreeView::SetIndent(int indent) {
    indent_ = indent;
    if (HandleAllocated())
        Perform(TVM_SETINDENT, indent);
}

void TCustomTreeView::SetSortType(TSortType sortType) {
    if (sortType == sortType_)
        return;
    sortType_ = sortType;
    if (sortType_ == TSortType::Text)
        AlphaSort();
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = WC_TREEVIEWA;
    params.Style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT;
    params.ExStyle |= WS_EX_CLIENTEDGE;
    if (!readOnly_)
        params.Style |= TVS_EDITLABELS;
    if (!hideSelection_)
        params.Style |= TVS_SHOWSELALWAYS;
}

void TCustomTreeView::CreateWnd() {
    // A new window starts without nodes.
    nodes_.clear();
    // Node pointers that callers kept from an earlier window are dead by now.
    TControl::CreateWnd();
    Perform(TVM_SETINDENT, indent_);
}

TTreeNode* TCustomTreeView::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
    return AddChildObject(parent, TextToWide(text), data);
}

TTreeNode* TCustomTreeView::AddChildObject(TTreeNode* parent, const std::wstring& text,
                                           void* data) {
    auto node = std::make_unique<TTreeNode>(*this, text, data);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent->ItemId() : TVI_ROOT;
    // New items go last among their siblings whatever the sort type; AlphaSort puts them in order.
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<wchar_t*>(node->WideText().c_str());
    // The window will ask for both images with TVN_GETDISPINFO when it needs them, so adding many
    // nodes looks up none.
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
    // The address stays the same when the pointer moves into nodes_ or the vector grows, so the
    // window can keep it.
    insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
    node->item_ =
        reinterpret_cast<HTREEITEM>(Perform(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // The node is not in nodes_ yet, so the exception frees it and the list stays as it was.
    if (!node->item_)
        throw EInvalidOperation("ツリーに項目を追加できません");
    nodes_.push_back(std::move(node));
    return nodes_.back().get();
}

void TCustomTreeView::ForgetSubtree(TTreeNode* node) {
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        ForgetSubtree(child);
    node->item_ = nullptr;
}

void TCustomTreeView::DeleteNode(TTreeNode* node) {
    // The handle is read first because ForgetSubtree clears it in the node. The object is freed
    // only after the window has dropped the item, as removing a selected item can still send
    // notifications.
    const HTREEITEM item = node->ItemId();
    ForgetSubtree(node);
    Perform(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                                [](const auto& owned) { return owned->item_ == nullptr; }),
                 nodes_.end());
}

void TCustomTreeView::ClearNodes() {
    if (HandleAllocated())
        Perform(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    nodes_.clear();
}

TTreeNode* TCustomTreeView::NodeFromItem(HTREEITEM item) {
    if (!item)
        return nullptr;
    // A null handle and a failed query both give null, so callers can pass on the window's answer
    // for "no such item" unchecked.
    TVITEMW query{};
    query.mask = TVIF_HANDLE | TVIF_PARAM;
    query.hItem = item;
    if (!Perform(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)))
        return nullptr;
    return reinterpret_cast<TTreeNode*>(query.lParam);
}

TTreeNode* TCustomTreeView::GetFirstNode() {
    return NodeFromItem(reinterpret_cast<HTREEITEM>(Perform(TVM_GETNEXTITEM, TVGN_ROOT, 0)));
}

TTreeNode* TCustomTreeView::Selected() {
    if (!HandleAllocated())
        return nullptr;
    return NodeFromItem(reinterpret_cast<HTREEITEM>(Perform(TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
    // A null node clears the selection. A change made here goes through CanChange and Change, as
    // one made by a click does.
    Perform(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node ? node->ItemId() : nullptr));
}

void TCustomTreeView::AlphaSort() {
    if (HandleAllocated())
        SortChildren(TVI_ROOT);
}

// TVM_SORTCHILDRENCB orders one level only, so the children of each child are sorted in turn.
// Sorting below a child does not move the child itself, so the walk by TVGN_NEXT, begun after this
// level is sorted, stays valid.
void TCustomTreeView::SortChildren(HTREEITEM parent) {
    TVSORTCB sort{};
    sort.hParent = parent;
    sort.lpfnCompare = CompareNodeTexts;
    Perform(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    for (auto child = reinterpret_cast<HTREEITEM>(
             Perform(TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
         child; child = reinterpret_cast<HTREEITEM>(
                    Perform(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
        SortChildren(child);
}

bool TCustomTreeView::CanExpand(TTreeNode* node) {
    // Without a handler, or with one that leaves the flag alone, the node may open.
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    return allow;
}

bool TCustomTreeView::CanChange(TTreeNode* node) {
    bool allow = true;
    if (OnChanging)
        OnChanging(this, node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* node) {
    if (OnChange)
        OnChange(this, node);
}

bool TCustomTreeView::Reflected(TMessage& message) {
    if (message.Msg != WM_NOTIFY)
        return false;
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    // Holds only for the expanding and selection codes; TVN_GETDISPINFOW carries another
    // structure, so its case casts the parameter anew.
    const auto& change = *reinterpret_cast<const NMTREEVIEWW*>(header);
    switch (header->code) {
    case TVN_ITEMEXPANDINGW:
        // TVE_EXPAND is 2 and TVE_COLLAPSE is 1, so the bit test leaves a collapse unasked. A
        // nonzero result stops the window, hence the negation.
        if (change.action & TVE_EXPAND)
            message.Result = !CanExpand(NodeFromItem(change.itemNew.hItem));
        return true;
    case TVN_SELCHANGINGW:
        message.Result = !CanChange(NodeFromItem(change.itemNew.hItem));
        return true;
    case TVN_SELCHANGEDW:
        Change(NodeFromItem(change.itemNew.hItem));
        return true;
    case TVN_GETDISPINFOW:
        AnswerDisplayInfo(*reinterpret_cast<NMTVDISPINFOW*>(message.LParam));
        return true;
    default:
        return false;
    }
}

void TCustomTreeView::AnswerDisplayInfo(NMTVDISPINFOW& info) {
    auto* node = reinterpret_cast<TTreeNode*>(info.item.lParam);
    if (!node)
        node = NodeFromItem(info.item.hItem);
    if (!node)
        return;
    if (!node->imagesKnown_) {
        // While asked_ names the node, its setters store values without sending them to the
        // window. That covers its text too, so GetImageIndex should set only images. The scope
        // exit clears the mark even when GetImageIndex throws.
        asked_ = node;
        const TScopeExit answered([this] { asked_ = nullptr; });
        GetImageIndex(node);
        node->imagesKnown_ = true;
    }
    // The answer does not tell the window to store the index, so it asks again later and then gets
    // the known value without another GetImageIndex.
    if (info.item.mask & TVIF_IMAGE)
        info.item.iImage = node->ImageIndex();
    if (info.item.mask & TVIF_SELECTEDIMAGE)
        info.item.iSelectedImage = node->SelectedIndex();
}

// Sets nothing, so a node without images of its own is answered with -1 for both.
void TCustomTreeView::GetImageIndex(TTreeNode*) {}
