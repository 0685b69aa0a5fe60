/*
 * Wraps the Windows combo box, which itself holds the items, their values and the selection; this
 * object keeps only style, sorting and item height. Item methods are therefore messages to the
 * window, and both kinds of adding meet in PutItem. Notices arrive in Reflected, which raises the
 * change events or, for an owner-drawn list, supplies the item height and starts the drawing.
 * HandleDrawItem prepares the device context and then calls the virtual DrawItem.
 */
#include "stdctrls/ComboBox.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>

namespace {
// The height a combo box window is created with is that of its dropped-down
// list; the box itself then takes the height of its selection field.
int DroppedHeight(int height) {
    // The default height of 21 gives 200, while 300 stays 300.
    return std::max(height, 200);
}
} // namespace

TComboBox::TComboBox(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
    style_ = style;
    // Windows reads the list type only when the window is created, so a new style needs a new
    // window; the same holds for sorting.
    RecreateWnd();
}

void TComboBox::SetSorted(bool sorted) {
    sorted_ = sorted;
    RecreateWnd();
}

void TComboBox::SetItemHeight(int height) {
    itemHeight_ = height;
    if (HandleAllocated()) {
        // Index 0 sets the height of the list's items, and -1 below that of the selection field.
        Perform(CB_SETITEMHEIGHT, 0, height);
        if (style_ == TComboBoxStyle::OwnerDrawFixed)
            Perform(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    }
}

void TComboBox::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = "COMBOBOX";
    params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL;
    switch (style_) {
    case TComboBoxStyle::DropDown:
        params.Style |= CBS_DROPDOWN;
        break;
    case TComboBoxStyle::DropDownList:
        params.Style |= CBS_DROPDOWNLIST;
        break;
    case TComboBoxStyle::OwnerDrawFixed:
        // CBS_HASSTRINGS makes an owner-drawn box keep the item texts, which DrawItemText reads
        // back.
        params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
        break;
    }
    if (sorted_)
        params.Style |= CBS_SORT;
    params.Height = DroppedHeight(params.Height);
}

void TComboBox::CreateWnd() {
    TControl::CreateWnd();
    // A new window knows nothing of the stored height, so it is sent again.
    SetItemHeight(itemHeight_);
}

int TComboBox::Count() {
    return static_cast<int>(Perform(CB_GETCOUNT));
}

std::string TComboBox::Items(int index) {
    return ItemText(CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

INT_PTR TComboBox::ItemData(int index) {
    return static_cast<INT_PTR>(Perform(CB_GETITEMDATA, index));
}

int TComboBox::AddItem(const std::string& text, INT_PTR data) {
    return AddItem(TextToWide(text), data);
}

int TComboBox::AddItem(const std::wstring& text, INT_PTR data) {
    return PutItem(CB_ADDSTRING, 0, text, data);
}

int TComboBox::InsertItem(int index, const std::string& text, INT_PTR data) {
    return PutItem(CB_INSERTSTRING, static_cast<WPARAM>(index), TextToWide(text), data);
}

int TComboBox::PutItem(UINT message, WPARAM where, const std::wstring& text, INT_PTR data) {
    const int index =
        static_cast<int>(Perform(message, where, reinterpret_cast<LPARAM>(text.c_str())));
    // CB_ERR and CB_ERRSPACE are both negative.
    if (index < 0)
        throw EInvalidOperation("リストに項目を追加できません");
    // The value goes to the index the window returned, since a sorted list may have put the item
    // anywhere.
    Perform(CB_SETITEMDATA, index, data);
    return index;
}

void TComboBox::Clear() {
    Perform(CB_RESETCONTENT);
    SetText("");
}

int TComboBox::ItemIndex() {
    // Gives -1 when no item is selected.
    return static_cast<int>(Perform(CB_GETCURSEL));
}

void TComboBox::SetItemIndex(int index) {
    // An index of -1 clears the selection. Windows sends no CBN_SELCHANGE for this message, so
    // OnChange does not run.
    Perform(CB_SETCURSEL, index);
}

void TComboBox::Change() {
    if (OnChange)
        OnChange(this);
}

bool TComboBox::Reflected(TMessage& message) {
    switch (message.Msg) {
    case WM_COMMAND:
        switch (HIWORD(message.WParam)) {
        // A choice from the list counts as a click and a change; typing in the field is only a
        // change.
        case CBN_SELCHANGE:
            Click();
            Change();
            return true;
        case CBN_EDITCHANGE:
            Change();
            return true;
        default:
            return false;
        }
    case WM_MEASUREITEM:
        // Windows asks for this while it creates a fixed owner-drawn box, before CreateWnd gets to
        // send the height.
        reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam)->itemHeight = itemHeight_;
        message.Result = TRUE;
        return true;
    case WM_DRAWITEM:
        HandleDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
        message.Result = TRUE;
        return true;
    default:
        return false;
    }
}

void TComboBox::HandleDrawItem(const DRAWITEMSTRUCT& draw) {
    TOwnerDrawState state = 0;
    if (draw.itemState & ODS_SELECTED)
        state |= odSelected;
    if (draw.itemState & ODS_FOCUS)
        state |= odFocused;
    if (draw.itemState & ODS_DISABLED)
        state |= odDisabled;
    const bool selected = state & odSelected;
    SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // Text is drawn without a background of its own, over what the brush has filled.
    SetBkMode(draw.hDC, TRANSPARENT);
    HGDIOBJ previousFont = SelectObject(draw.hDC, Font().Handle());
    itemDC_ = draw.hDC;
    // A system colour brush belongs to Windows and must not be deleted.
    itemBrush_ = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const TRect rect = TRect::From(draw.rcItem);
    // An itemID of -1 means there is no item to draw, as in an empty box, so only the background
    // is filled.
    if (static_cast<int>(draw.itemID) >= 0)
        DrawItem(static_cast<int>(draw.itemID), rect, state);
    else
        FillRect(draw.hDC, &draw.rcItem, itemBrush_);
    // The focus frame is drawn by XOR, so it must come after the item has been painted.
    if (state & odFocused)
        DrawFocusRect(draw.hDC, &draw.rcItem);
    // ItemDC and ItemBrush hold good only during DrawItem.
    itemDC_ = nullptr;
    itemBrush_ = nullptr;
    // The device context is only lent, so it gets its old font back.
    SelectObject(draw.hDC, previousFont);
}

void TComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState) {
    RECT r = rect.ToRECT();
    // The fill comes before the 2-pixel indent, so the margin gets the background too.
    FillRect(itemDC_, &r, itemBrush_);
    r.left += 2;
    DrawItemText(index, r);
}

void TComboBox::DrawItemText(int index, RECT& rect) {
    const std::wstring text = WideItemText(CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
    // DT_NOPREFIX shows "&" as it is instead of underlining the next letter.
    DrawTextW(itemDC_, text.c_str(), -1, &rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}
