/*
 * Stores a row's texts and image index, and tells the window of a change only once it has asked
 * for the row. Row numbers are not stored as truth but come from the owning list, which selection
 * and removal go through as well.
 */
#include "comctrls/ListItem.h"
#include "comctrls/ListView.h"
#include "sysutils/SysUtils.h"

int TListItem::Index() const {
    return owner_.IndexOf(this);
}

std::string TListItem::Caption() const {
    return WideToText(caption_);
}

void TListItem::SetCaption(const std::wstring& caption) {
    caption_ = caption;
    Changed(0);
}

void TListItem::SetCaption(const std::string& caption) {
    SetCaption(TextToWide(caption));
}

void TListItem::AddSubItem(const std::string& text) {
    subItems_.push_back(text);
    // The count after the push is the new text's column, since column 0 is the caption.
    Changed(SubItemCount());
}

void TListItem::SetSubItem(int index, const std::string& text) {
    // A bad index throws here, before the window hears of anything.
    subItems_.at(index) = text;
    Changed(index + 1);
}

void TListItem::SetImageIndex(int index) {
    imageIndex_ = index;
    Changed(-1);
}

const std::string& TListItem::SubItemText(int column) const {
    // Static, so that the returned reference outlives the call.
    static const std::string none;
    return column >= 1 && column <= SubItemCount() ? subItems_[column - 1] : none;
}

// Column 0 is the caption, 1 and up the further texts, and a negative one the image.
void TListItem::Changed(int column) const {
    if (!shown_)
        return;
    // Setting the callback again is how the window learns that it must ask anew.
    LVITEMW item{};
    if (column < 0) {
        item.mask = LVIF_IMAGE;
        item.iItem = Index();
        item.iImage = I_IMAGECALLBACK;
        owner_.Perform(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return;
    }
    item.iSubItem = column;
    item.pszText = LPSTR_TEXTCALLBACKW;
    owner_.Perform(LVM_SETITEMTEXTW, Index(), reinterpret_cast<LPARAM>(&item));
}

bool TListItem::Selected() const {
    return owner_.Perform(LVM_GETITEMSTATE, Index(), LVIS_SELECTED) & LVIS_SELECTED;
}

void TListItem::SetSelected(bool selected) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    owner_.Perform(LVM_SETITEMSTATE, Index(), reinterpret_cast<LPARAM>(&item));
}

void TListItem::Delete() {
    // Frees this item; nothing may touch it afterwards.
    owner_.DeleteItem(this);
}
