#pragma once

#include "controls/Control.h"
#include <string>

// A list of texts; its items live in the window.
class TListBox : public TControl {
public:
    explicit TListBox(TComponent* owner);

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

    int Count();
    std::string Items(int index);
    int Add(const std::string& text);
    void Insert(int index, const std::string& text);
    // Replaces an item's text; a selected item stays selected.
    void SetItem(int index, const std::string& text);
    void Delete(int index);
    void Clear();
    int ItemIndex();
    void SetItemIndex(int index);
    // The item under a point of the client area, or -1.
    int ItemAtPos(TPoint point);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

private:
    int itemHeight_ = 13;
};
