#pragma once

#include "comctrls/ListItem.h"
#include "comctrls/StatusBar.h"
#include "controls/Control.h"
#include <commctrl.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TImageList;

enum class TViewStyle { Icon, SmallIcon, List, Report };
enum class TItemChange { Text, Image, State };
using TLVChangeEvent = std::function<void(TObject* sender, TListItem* item, TItemChange change)>;
// A click on the header of a report column, by the column's index.
using TLVColumnClickEvent = std::function<void(TObject* sender, int column)>;
// Orders two items for a sort: negative, zero or positive.
using TListItemCompare = int (*)(const TListItem& item1, const TListItem& item2, int sortCode);

struct TListColumn {
    std::string Caption;
    int Width;
    TAlignment Alignment;
};

// A list of items shown as icons, a list or a report with columns. The items
// live in the window; the list view owns their objects.
class TListView : public TControl {
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle style);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool multiSelect) { multiSelect_ = multiSelect; }
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool rowSelect) { rowSelect_ = rowSelect; }
    TImageList* LargeImages() const { return largeImages_; }
    void SetLargeImages(TImageList* images);
    void AddColumn(const std::string& caption, int width, TAlignment alignment);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const TListColumn& Columns(int index) const { return columns_.at(index); }

    int ItemCount();
    TListItem* Items(int index);
    // Appends an empty item.
    TListItem* AddItem();
    void DeleteItem(TListItem* item);
    // Removes the items' rows, the last first, so that no row still to go
    // moves and each is found where it was, with no change of theirs reported
    // (the window unselects a row before it goes); frees the items.
    void DeleteItems(const std::vector<TListItem*>& items);
    void ClearItems();
    int IndexOf(const TListItem* item);
    // The first selected item in row order, or null.
    TListItem* Selected();
    int SelCount();
    void SelectAll();
    // The item with the keyboard focus, or else the first selected one, or null.
    TListItem* ItemFocused();
    // Where the item stands, in the list's client coordinates.
    TRect ItemRect(const TListItem* item);
    // Sorts the rows with the comparison; false when there is no window yet.
    bool CustomSort(TListItemCompare compare, int sortCode);

    TLVChangeEvent OnChange;
    TLVColumnClickEvent OnColumnClick;
    // The left button drags the selected items.
    TNotifyEvent OnBeginDrag;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    bool WndProc(TMessage& message) override;
    bool Reflected(TMessage& message) override;

private:
    void NotifyChange(const NMLISTVIEW& change);
    // The window asks for a row's text or image, in wide characters.
    void AnswerDisplayInfo(NMLVDISPINFOW& info);
    const TListItem* AskedItem(LPARAM param, int row);
    void NotifyClick(const NMITEMACTIVATE& click, TMouseButton button);
    TListItem* ItemAt(int index);
    // The item is at this row as of now.
    void Found(const TListItem* item, int row) const;

    TViewStyle viewStyle_ = TViewStyle::Icon;
    bool readOnly_ = false;
    bool multiSelect_ = false;
    bool rowSelect_ = false;
    TComponentRef<TImageList> largeImages_;
    std::vector<TListColumn> columns_;
    std::vector<std::unique_ptr<TListItem>> items_;
    // Counts what may move rows (a sort, a removal); a row found since the
    // last is where the item still is, without asking the window.
    int rowMoves_ = 0;
    bool removingRows_ = false;
};
