/*
 * Wraps the system's LISTBOX window class, turning the item operations into window messages. Texts
 * and selection live in the window, while the item height is also kept in the object, so it can be
 * set before a window exists. CreateWnd sends it once there is one.
 */
#include "stdctrls/ListBox.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

TListBox::TListBox(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
}

void TListBox::SetItemHeight(int height) {
    itemHeight_ = height;
    if (HandleAllocated())
        Perform(LB_SETITEMHEIGHT, 0, height);
}

void TListBox::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = "LISTBOX";
    params.Style |= WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWnd() {
    TControl::CreateWnd();
    SetItemHeight(itemHeight_);
}

int TListBox::Count() {
    return static_cast<int>(Perform(LB_GETCOUNT));
}

std::string TListBox::Items(int index) {
    return ItemText(LB_GETTEXTLEN, LB_GETTEXT, index);
}

int TListBox::Add(const std::string& text) {
    const std::wstring wide = TextToWide(text);
    return static_cast<int>(Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

void TListBox::Insert(int index, const std::string& text) {
    // An index equal to Count() appends. -1 must be stopped here, as LB_INSERTSTRING would take it
    // to mean the end of the list.
    if (index < 0 || index > Count())
        RaiseListIndexError(index);
    const std::wstring wide = TextToWide(text);
    if (Perform(LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(wide.c_str())) < 0)
        throw EInvalidOperation("リストに項目を追加できません");
}

void TListBox::SetItem(int index, const std::string& text) {
    // Read before Delete, because removing the selected item clears the selection. With three
    // items, replacing index 2 leaves two, and Insert still accepts 2 as the end.
    const bool selected = ItemIndex() == index;
    Delete(index);
    Insert(index, text);
    if (selected)
        SetItemIndex(index);
}

void TListBox::Delete(int index) {
    if (Perform(LB_DELETESTRING, index) < 0)
        RaiseListIndexError(index);
}

void TListBox::Clear() {
    Perform(LB_RESETCONTENT);
}

int TListBox::ItemIndex() {
    return static_cast<int>(Perform(LB_GETCURSEL));
}

void TListBox::SetItemIndex(int index) {
    Perform(LB_SETCURSEL, index);
}

int TListBox::ItemAtPos(TPoint point) {
    const LRESULT hit = Perform(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.X, point.Y));
    // The high word says whether the point lies outside every item.
    return HIWORD(hit) ? -1 : LOWORD(hit);
}
