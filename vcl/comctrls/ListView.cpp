/*
 * Drives the system list view while the rows' contents stay in TListItem objects. items_ owns
 * these, and each window row carries a plain pointer to its item, so a row must go before its item
 * is freed. Calls reach the window through Perform; its notifications arrive in Reflected, which
 * supplies texts and images or runs the event handlers. rowMoves_ is raised whenever rows may have
 * shifted, which makes the row numbers remembered in the items doubtful. Style, images and columns
 * are kept here too, so that CreateWnd can give them to a new window.
 */
#include "comctrls/ListView.h"
#include "classes/HandleException.h"
#include "classes/ScopeExit.h"
#include "comctrls/ImageList.h"
#include "controls/UpdateBatch.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <functional>

namespace {
DWORD StyleBits(TViewStyle style) {
    switch (style) {
    case TViewStyle::Icon:
        return LVS_ICON;
    case TViewStyle::SmallIcon:
        return LVS_SMALLICON;
    case TViewStyle::List:
        return LVS_LIST;
    case TViewStyle::Report:
        return LVS_REPORT;
    }
    return LVS_ICON;
}

// Lives on the stack of CustomSort; the window passes its address to every comparison.
struct SortRequest {
    TListItemCompare compare;
    int sortCode;
    TCallbackErrors errors;
};

// An exception must not pass through the frames of Windows. A comparison that throws answers 0,
// equal, and the sort runs on to its end; CustomSort raises the first error afterwards.
int CALLBACK CompareItems(LPARAM item1, LPARAM item2, LPARAM request) noexcept {
    auto& sort = *reinterpret_cast<SortRequest*>(request);
    return sort.errors.Run(
        [&] {
            return sort.compare(*reinterpret_cast<const TListItem*>(item1),
                                *reinterpret_cast<const TListItem*>(item2), sort.sortCode);
        },
        0);
}
// A row's text into the window's buffer, cut to its size.
void CopyText(const std::wstring& text, wchar_t* target, int size) {
    // One place is kept for the terminator: a size of 10 takes at most 9 characters. The size must
    // be at least 1, as 0 would turn into a huge length; AnswerDisplayInfo checks this.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    text.copy(target, length);
    target[length] = L'\0';
}
} // namespace

TListView::TListView(TComponent* owner) : TControl(owner) {
    // When the image list goes, the window must lose its handle as well, not only this reference.
    largeImages_.OnFreed = [this] { SetLargeImages(nullptr); };
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
}

TListView::~TListView() {
    // The rows name their objects; the window goes before them.
    Destroying();
    DestroyHandle();
}

void TListView::SetViewStyle(TViewStyle style) {
    // Without a window it is enough to remember the style, since CreateParams reads it when one is
    // made.
    viewStyle_ = style;
    if (!HandleAllocated())
        return;
    const LONG bits = GetWindowLongW(Handle(), GWL_STYLE);
    // Only the view type is exchanged; the other style bits, such as LVS_EDITLABELS, stay.
    const LONG changed = (bits & ~LVS_TYPEMASK) | StyleBits(style);
    if (changed == bits)
        return;
    SetWindowLongW(Handle(), GWL_STYLE, changed);
    // The control does not repaint by itself (Wine's does not): the old
    // style's picture would stay under the new one's header.
    RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TListView::SetLargeImages(TImageList* images) {
    // Remembered even without a window; CreateWnd calls this again with the remembered list.
    largeImages_.Set(images);
    if (HandleAllocated())
        Perform(LVM_SETIMAGELIST, LVSIL_NORMAL,
                reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

void TListView::AddColumn(const std::string& caption, int width, TAlignment alignment) {
    // Recorded before the window is looked at, so that a column added early is there when
    // CreateWnd runs.
    columns_.push_back({caption, width, alignment});
    if (!HandleAllocated())
        return;
    std::wstring text = TextToWide(caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = alignment == TAlignment::RightJustify ? LVCFMT_RIGHT
                 : alignment == TAlignment::Center     ? LVCFMT_CENTER
                                                       : LVCFMT_LEFT;
    column.cx = width;
    column.pszText = text.data();
    Perform(LVM_INSERTCOLUMNW, ColumnCount() - 1, reinterpret_cast<LPARAM>(&column));
}

void TListView::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = WC_LISTVIEWA;
    // The image list belongs to its component.
    params.Style |= StyleBits(viewStyle_) | LVS_SHAREIMAGELISTS;
    params.ExStyle |= WS_EX_CLIENTEDGE;
    if (!readOnly_)
        params.Style |= LVS_EDITLABELS;
    if (!multiSelect_)
        params.Style |= LVS_SINGLESEL;
}

void TListView::CreateWnd() {
    TControl::CreateWnd();
    if (rowSelect_)
        Perform(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    SetLargeImages(largeImages_);
    std::vector<TListColumn> columns;
    // AddColumn records each column again. Without emptying columns_ first, the loop would walk a
    // vector that grows under it and every column would be doubled.
    columns.swap(columns_);
    for (const TListColumn& column : columns)
        AddColumn(column.Caption, column.Width, column.Alignment);
}

int TListView::ItemCount() {
    return static_cast<int>(Perform(LVM_GETITEMCOUNT));
}

// Null when the window has no such row. The pointer is the one AddItem stored in the row.
TListItem* TListView::ItemAt(int index) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (!Perform(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<TListItem*>(item.lParam);
}

TListItem* TListView::Items(int index) {
    TListItem* item = ItemAt(index);
    if (!item)
        RaiseListIndexError(index);
    Found(item, index);
    return item;
}

TListItem* TListView::AddItem() {
    // Owned before the window hears of it, because the row will carry the pointer.
    items_.push_back(std::make_unique<TListItem>(*this));
    TListItem* added = items_.back().get();
    LVITEMW item{};
    item.mask = LVIF_PARAM | LVIF_TEXT | LVIF_IMAGE;
    // At the end: an index past the last row appends.
    item.iItem = static_cast<int>(items_.size());
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = I_IMAGECALLBACK;
    item.lParam = reinterpret_cast<LPARAM>(added);
    // Rows before the end do not move.
    Found(added, static_cast<int>(Perform(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item))));
    // A failed insertion returns -1, which Found has just stored as the row. The item is then
    // freed again, so that items_ holds none without a row.
    if (added->rowHint_ < 0) {
        items_.pop_back();
        throw EInvalidOperation("リストに項目を追加できません");
    }
    return added;
}

void TListView::DeleteItem(TListItem* item) {
    DeleteItems({item});
}

void TListView::DeleteItems(const std::vector<TListItem*>& items) {
    std::vector<int> rows;
    for (TListItem* item : items) {
        // The rows are all looked up before the first removal, while their numbers still hold.
        const int row = IndexOf(item);
        if (row >= 0)
            rows.push_back(row);
        // Marked even when no row was found, so that the item is freed in either case.
        item->removed_ = true;
    }
    // From the bottom up, so that no removal shifts a row still to go: of rows 2, 5 and 7, taking
    // 2 first would turn 5 into 4. An item named twice gives its row twice, and the second removal
    // would hit a neighbour.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!rows.empty()) {
        // A window that paints works out what each row's going uncovers, at
        // some six times the cost of the removal itself under Wine; it is
        // drawn once, after.
        const TUpdateBatch batch(*this);
        // The window unselects each row before it goes: no change of a row
        // that goes is reported (a handler would show a file that is gone,
        // for every row).
        const TScopeExit reported([this] { removingRows_ = false; });
        removingRows_ = true;
        for (int row : rows)
            Perform(LVM_DELETEITEM, row);
        // Rows below the removed ones have moved up, so remembered rows must be checked again.
        ++rowMoves_;
    }
    // Freed only now that no row points to them, and in one pass over the list however many items
    // go.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [](const auto& owned) { return owned->removed_; }),
                 items_.end());
}

void TListView::ClearItems() {
    if (HandleAllocated())
        Perform(LVM_DELETEALLITEMS);
    // After the rows, which point to these items.
    items_.clear();
    ++rowMoves_;
}

void TListView::Found(const TListItem* item, int row) const {
    item->rowHint_ = row;
    item->hintAtMove_ = rowMoves_;
}

// Tries the cheapest way first. A row remembered since the last move is right without a message;
// an older one is checked with one message; only then is the whole list searched. After row 3 is
// deleted, an item at row 1 passes the check, while one that went from 8 to 7 is searched for.
int TListView::IndexOf(const TListItem* item) {
    if (item->rowHint_ >= 0 && item->hintAtMove_ == rowMoves_)
        return item->rowHint_;
    if (item->rowHint_ >= 0 && ItemAt(item->rowHint_) == item) {
        Found(item, item->rowHint_);
        return item->rowHint_;
    }
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(item);
    // The -1 starts the search at the first row. An item that is not found is remembered as -1
    // too, which sends the next call back to the search.
    Found(item, static_cast<int>(Perform(LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(&find))));
    return item->rowHint_;
}

TListItem* TListView::Selected() {
    const int index =
        static_cast<int>(Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return index < 0 ? nullptr : ItemAt(index);
}

int TListView::SelCount() {
    return static_cast<int>(Perform(LVM_GETSELECTEDCOUNT));
}

void TListView::SelectAll() {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    // Row -1 stands for all rows, so one message selects the whole list.
    Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
}

TListItem* TListView::ItemFocused() {
    const int focused =
        static_cast<int>(Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    TListItem* item = focused < 0 ? nullptr : ItemAt(focused);
    // Without a focused row the first selected one stands in, so the result is null only when
    // there is neither.
    return item ? item : Selected();
}

TRect TListView::ItemRect(const TListItem* item) {
    // The window reads from the left field which rectangle is wanted, then overwrites all four
    // with the answer. An item without a row gives an empty rectangle.
    RECT bounds{LVIR_BOUNDS};
    const int index = IndexOf(item);
    if (index < 0 || !Perform(LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&bounds)))
        return TRect{};
    return TRect::From(bounds);
}

bool TListView::CustomSort(TListItemCompare compare, int sortCode) {
    if (!HandleAllocated())
        return false;
    // Raised before the sort, so that remembered rows count as doubtful even when an error leaves
    // this method below.
    ++rowMoves_;
    SortRequest request{compare, sortCode, {}};
    const bool sorted = Perform(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&request),
                                reinterpret_cast<LPARAM>(&CompareItems)) != 0;
    // The window has finished and its frames are gone, so the error can be raised here. The rows
    // may have been reordered by then.
    request.errors.RaiseIfAny();
    return sorted;
}

bool TListView::WndProc(TMessage& message) {
    switch (message.Msg) {
    // The control takes these in its own drag detection; its click
    // notifications report them instead.
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return false;
    default:
        return TControl::WndProc(message);
    }
}

bool TListView::Reflected(TMessage& message) {
    if (message.Msg != WM_NOTIFY)
        return false;
    // Every notification structure begins with an NMHDR, and its code tells which larger structure
    // the pointer may be cast to.
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    switch (header->code) {
    case LVN_ITEMCHANGED:
        NotifyChange(*reinterpret_cast<const NMLISTVIEW*>(header));
        return true;
    case LVN_DELETEALLITEMS:
        // Nobody hears of each row: emptying a large list costs no message a row.
        message.Result = TRUE;
        return true;
    case LVN_GETDISPINFOW:
        AnswerDisplayInfo(*reinterpret_cast<NMLVDISPINFOW*>(message.LParam));
        return true;
    case NM_CLICK:
        NotifyClick(*reinterpret_cast<const NMITEMACTIVATE*>(header), TMouseButton::Left);
        return false;
    case NM_RCLICK:
        NotifyClick(*reinterpret_cast<const NMITEMACTIVATE*>(header), TMouseButton::Right);
        return false;
    case NM_DBLCLK:
        DblClick();
        return false;
    case LVN_BEGINDRAG:
        if (OnBeginDrag)
            OnBeginDrag(this);
        return true;
    case LVN_COLUMNCLICK:
        // For this notification iSubItem is the column whose header was clicked.
        if (OnColumnClick)
            OnColumnClick(this, reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
        return true;
    default:
        return false;
    }
}

void TListView::NotifyChange(const NMLISTVIEW& change) {
    if (!OnChange || removingRows_)
        return;
    // A negative row means that the change concerns all rows; the handler then gets a null item
    // and must allow for it.
    TListItem* item = change.iItem < 0 ? nullptr : ItemAt(change.iItem);
    // One kind is reported even when several flags are set: text goes before image, and whatever
    // is neither counts as state.
    const TItemChange kind = (change.uChanged & LVIF_TEXT)    ? TItemChange::Text
                             : (change.uChanged & LVIF_IMAGE) ? TItemChange::Image
                                                              : TItemChange::State;
    OnChange(this, item, kind);
}

// Finds the item a display request is about, by the pointer sent along or else by its row. Marking
// it shown is what makes TListItem::Changed send messages from then on, as the window may now hold
// something outdated.
const TListItem* TListView::AskedItem(LPARAM param, int row) {
    const TListItem* asked = param ? reinterpret_cast<const TListItem*>(param) : ItemAt(row);
    if (asked)
        asked->shown_ = true;
    return asked;
}

void TListView::AnswerDisplayInfo(NMLVDISPINFOW& info) {
    const TListItem* item = AskedItem(info.item.lParam, info.item.iItem);
    if (!item)
        return;
    // The window says in the mask what it wants, and a request may ask for text and image at once.
    // The size check also protects CopyText, which subtracts one from it.
    if ((info.item.mask & LVIF_TEXT) && info.item.pszText && info.item.cchTextMax > 0) {
        if (info.item.iSubItem == 0)
            CopyText(item->WideCaption(), info.item.pszText, info.item.cchTextMax);
        else
            CopyText(TextToWide(item->SubItemText(info.item.iSubItem)), info.item.pszText,
                     info.item.cchTextMax);
    }
    // Only the caption column has an image.
    if ((info.item.mask & LVIF_IMAGE) && info.item.iSubItem == 0)
        info.item.iImage = item->ImageIndex();
}

void TListView::NotifyClick(const NMITEMACTIVATE& click, TMouseButton button) {
    // The position comes in the list's client coordinates. The modifier keys are read now, not
    // taken from the notification.
    MouseUp(button, KeyboardShiftState(), click.ptAction.x, click.ptAction.y);
}
