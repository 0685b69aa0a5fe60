#pragma once

#include "classes/Object.h"
#include <string>
#include <vector>

class TListView;

// One row of a list view: its caption, the texts of the further columns and
// its image. They are kept here only; the window asks for them when it shows
// the row, so filling a row costs no message, and reading it (as sorting
// does) none either. The caption is wide text, so that a name Shift-JIS
// lacks is shown as it is.
class TListItem : public TObject {
public:
    explicit TListItem(TListView& owner) : owner_(owner) {}

    TListView& ListView() const { return owner_; }
    // Current row of the item; it changes when the list is sorted.
    int Index() const;

    // The caption exactly as the row shows it.
    const std::wstring& WideCaption() const { return caption_; }
    // The caption as the program's text: "?" for what Shift-JIS lacks.
    std::string Caption() const;
    void SetCaption(const std::wstring& caption);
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
    // What the window asks for: the text of a column after the caption.
    const std::string& SubItemText(int column) const;
    // Tells the window that what it has shown of the row changed.
    void Changed(int column) const;

    TListView& owner_;
    std::wstring caption_;
    std::vector<std::string> subItems_;
    int imageIndex_ = -1;
    // The row the item was last found at, so that finding it again is cheap,
    // and the list's count of moves then: while it holds, the row is exact.
    mutable int rowHint_ = -1;
    mutable int hintAtMove_ = -1;
    // Its row is being removed.
    bool removed_ = false;
    // Whether the window has asked for the row's texts or image: until then it
    // keeps nothing of them that a change would have to renew.
    mutable bool shown_ = false;
};
