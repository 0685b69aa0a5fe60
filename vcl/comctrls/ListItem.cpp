#include "comctrls/ListItem.h"
#include "comctrls/ListView.h"

int TListItem::Index() const {
    return owner_.IndexOf(this);
}

void TListItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    UpdateText(0, caption_);
}

void TListItem::AddSubItem(const std::string& text) {
    subItems_.push_back(text);
    UpdateText(SubItemCount(), text);
}

void TListItem::SetSubItem(int index, const std::string& text) {
    subItems_.at(index) = text;
    UpdateText(index + 1, text);
}

void TListItem::UpdateText(int column, const std::string& text) const {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    owner_.Perform(LVM_SETITEMTEXTA, Index(), reinterpret_cast<LPARAM>(&item));
}

void TListItem::SetImageIndex(int index) {
    imageIndex_ = index;
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = Index();
    item.iImage = index;
    owner_.Perform(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

bool TListItem::Selected() const {
    return owner_.Perform(LVM_GETITEMSTATE, Index(), LVIS_SELECTED) & LVIS_SELECTED;
}

void TListItem::SetSelected(bool selected) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    owner_.Perform(LVM_SETITEMSTATE, Index(), reinterpret_cast<LPARAM>(&item));
}

void TListItem::Delete() {
    owner_.DeleteItem(this);
}
