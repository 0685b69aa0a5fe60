#pragma once

#include "classes/Object.h"
#include <string>
#include <vector>

class TListView;

// One row of a list view: its caption, the texts of the further columns and
// its image. The texts are kept here as well as in the window, so reading
// them (as sorting does) costs no message.
class TListItem : public TObject {
public:
    explicit TListItem(TListView& owner) : owner_(owner) {}

    TListView& ListView() const { return owner_; }
    // Current row of the item; it changes when the list is sorted.
    int Index() const;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    int SubItemCount() const { return static_cast<int>(subItems_.size()); }
    const std::string& SubItem(int index) const { return subItems_.at(index); }
    void AddSubItem(const std::string& text);
    void SetSubItem(int index, const std::string& text);

    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);

    bool Selected() const;
    void SetSelected(bool selected);

    // Removes the row and frees the item.
    void Delete();

private:
    friend class TListView;
    void UpdateText(int column, const std::string& text) const;

    TListView& owner_;
    std::string caption_;
    std::vector<std::string> subItems_;
    int imageIndex_ = -1;
    // The row the item was last found at, so that finding it again is cheap.
    mutable int rowHint_ = -1;
};
