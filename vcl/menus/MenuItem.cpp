/*
 * Keeps a tree of menu items and mirrors it in Windows menus. The setters store a value and call
 * Changed, which refills the parent's menu and then raises OnMenuChanged on the root. A Windows
 * menu is made when Handle is first called; until then changes touch only the tree. Each item owns
 * the menu of its sub-items, while AppendTo writes its own entry into the menu of its parent.
 */
#include "menus/MenuItem.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>

namespace {
// Starts at 1001 and goes on at 1000 after 65535, so a number fits the 16 bits that WM_COMMAND has
// for it.
UINT NextCommand() {
    static UINT command = 1000;
    command = command >= 0xFFFF ? 1000 : command + 1;
    return command;
}
} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(NextCommand()) {}

TMenuItem::~TMenuItem() {
    Destroying();
    // Each child's destructor calls Remove on this item, which shrinks items_ and so ends the
    // loop.
    while (!items_.empty())
        delete items_.back();
    // Remove refills the parent's menu without this item, so the handle below is detached before
    // it is destroyed.
    if (parent_)
        parent_->Remove(this);
    if (handle_)
        DestroyMenu(handle_);
}

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed();
}

void TMenuItem::SetChecked(bool checked) {
    checked_ = checked;
    // Siblings are unchecked through the field, not SetChecked, so the one Changed below redraws
    // the whole group. Unchecking an item leaves its siblings alone.
    if (checked && radioItem_ && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
                sibling->checked_ = false;
    Changed();
}

void TMenuItem::SetRadioItem(bool radioItem) {
    radioItem_ = radioItem;
    Changed();
}

void TMenuItem::SetGroupIndex(int groupIndex) {
    groupIndex_ = groupIndex;
    Changed();
}

void TMenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
    shortCut_ = shortCut;
    Changed();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item->parent_)
        throw EInvalidOperation("メニュー項目はすでに使われています");
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw EInvalidOperation("メニューのインデックスが範囲を超えています");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    // Refills this item's own menu; Changed then refills the parent's, where this item may have
    // just gained its first sub-item.
    RebuildHandle();
    Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
    const int index = IndexOf(item);
    if (index < 0)
        return;
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
    RebuildHandle();
    Changed();
}

void TMenuItem::Click() {
    if (OnClick && !IsDestroying())
        OnClick(this);
}

TMenuItem* TMenuItem::Find(UINT command) {
    if (command == command_)
        return this;
    for (TMenuItem* item : items_)
        if (TMenuItem* found = item->Find(command))
            return found;
    return nullptr;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
    for (TMenuItem* item : items_) {
        // Skipping a disabled item also skips everything below it.
        if (!item->enabled_)
            continue;
        if (item->shortCut_ == shortCut)
            return item;
        if (TMenuItem* found = item->FindShortCut(shortCut))
            return found;
    }
    return nullptr;
}

HMENU TMenuItem::Handle() {
    if (!handle_) {
        handle_ = menuBar_ ? CreateMenu() : CreatePopupMenu();
        if (!handle_)
            RaiseLastOSError("CreateMenu");
        // The handle must be set by now, because RebuildHandle does nothing without one.
        RebuildHandle();
    }
    return handle_;
}

TMenuItem* TMenuItem::Root() {
    TMenuItem* item = this;
    while (item->parent_)
        item = item->parent_;
    return item;
}

// The parent's menu shows this item, so a change rebuilds it there.
void TMenuItem::Changed() {
    if (IsDestroying())
        return;
    if (parent_)
        parent_->RebuildHandle();
    TMenuItem* root = Root();
    if (root->OnMenuChanged)
        root->OnMenuChanged();
}

void TMenuItem::RebuildHandle() {
    if (!handle_)
        return;
    // RemoveMenu only detaches a submenu, where DeleteMenu would destroy it while its item still
    // holds the handle.
    while (GetMenuItemCount(handle_) > 0)
        RemoveMenu(handle_, 0, MF_BYPOSITION);
    for (TMenuItem* item : items_)
        item->AppendTo(handle_);
}

void TMenuItem::AppendTo(HMENU menu) {
    MENUITEMINFOW info{sizeof info};
    // The menu puts what follows a tab in a column of its own.
    const std::string keyText = ShortCutToText(shortCut_);
    // "Copy" with Ctrl+C becomes "Copy", a tab and "Ctrl+C". The string must outlive
    // InsertMenuItemW, since dwTypeData points into it.
    std::wstring caption = TextToWide(keyText.empty() ? caption_ : caption_ + "\t" + keyText);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    info.wID = command_;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(this);
    if (caption_ == "-") {
        info.fType = MFT_SEPARATOR;
    } else {
        info.fMask |= MIIM_STRING;
        info.fType = MFT_STRING | (radioItem_ ? MFT_RADIOCHECK : 0);
        info.dwTypeData = caption.data();
        info.fState = (checked_ ? MFS_CHECKED : 0) | (enabled_ ? 0 : MFS_DISABLED);
        // Handle makes and fills the submenu on first use, so appending one item builds the whole
        // branch below it.
        info.hSubMenu = items_.empty() ? nullptr : Handle();
    }
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
}
