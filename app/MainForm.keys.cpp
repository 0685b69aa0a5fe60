// The list's keys and its header: each the command of its menu, button or
// mouse form, refused where that form is.
#include "MainForm.h"
#include <iterator>

namespace {
bool Plain(TShiftState shift) {
    return (shift & (ssShift | ssCtrl | ssAlt)) == 0;
}
} // namespace

// The key event's type hands every handler the key by reference.
// cppcheck-suppress constParameter
void TMainWindow::ListView1KeyDown(TObject*, WORD& key, TShiftState shift) {
    if (key == VK_RETURN && Plain(shift)) {
        ListView1DblClick(ListView1);
    } else if (key == 'A' && shift == ssCtrl) {
        ListView1->SelectAll();
    } else if (key == 'C' && shift == ssCtrl) {
        if (PopupOffered())
            popMnu_imagecopyClick(ListView1);
    } else if (key == VK_F10 && shift == ssShift) {
        // Taken here: the system would open the menu bar as F10 goes up.
        PopupAtFocusedItem();
    } else if ((key == VK_BACK && Plain(shift)) || (key == VK_UP && shift == ssAlt)) {
        SelectParentFolder();
    } else {
        return;
    }
    key = 0;
}

// As for a right click: not during a listing, not without a selection.
bool TMainWindow::PopupOffered() {
    return ListView1->SelCount() > 0 && !sbRead->Down();
}

// The context-menu key; the mouse's form is the mouse-up handler's.
void TMainWindow::ListView1ContextPopup(TObject*, TPoint position, bool& handled) {
    if (position.X != -1 || position.Y != -1)
        return;
    handled = true;
    PopupAtFocusedItem();
}

// The keyboard's popup opens at the item with the focus.
void TMainWindow::PopupAtFocusedItem() {
    TListItem* item = ListView1->ItemFocused();
    if (!PopupOffered() || !item)
        return;
    if (!item->Selected())
        item = ListView1->Selected();
    const TRect bounds = ListView1->ItemRect(item);
    const TPoint point = ListView1->ClientToScreen(
        TPoint{(bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2});
    PopupMenu1->Popup(point.X, point.Y);
}

// The tree refuses the change during a listing, as for a click in it.
void TMainWindow::SelectParentFolder() {
    TTreeNode* folder = FolderTree1->Selected();
    if (folder && folder->Parent())
        FolderTree1->SetSelected(folder->Parent());
}

// A header gives its key's button; a second click on it, the list standing
// sorted by that key, the other direction's button.
void TMainWindow::ListView1ColumnClick(TObject*, int column) {
    TSpeedButton* const keys[] = {sbSortByName, sbSortByType, sbSortBySize, sbSortByDate};
    if (column < 0 || column >= static_cast<int>(std::size(keys)))
        return;
    TSpeedButton* key = keys[column];
    if (!key->Down())
        key->Click();
    else
        (mnuView_sort_down->Checked() ? sbUpSort : sbDownSort)->Click();
}
