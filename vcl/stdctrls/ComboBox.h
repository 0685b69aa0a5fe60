#pragma once

#include "controls/Control.h"
#include <string>

enum class TComboBoxStyle { DropDown, DropDownList, OwnerDrawFixed };

// Owner-drawn item state, as flags.
enum TOwnerDrawFlag : unsigned { odSelected = 1, odFocused = 2, odDisabled = 4 };
using TOwnerDrawState = unsigned;

// A drop-down list. Its items live in the window, each with a pointer-sized
// value beside its text; Objects and AddObject see that value as an object.
class TComboBox : public TControl {
public:
    explicit TComboBox(TComponent* owner);

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

    int Count();
    std::string Items(int index);
    INT_PTR ItemData(int index);
    TObject* Objects(int index) { return reinterpret_cast<TObject*>(ItemData(index)); }
    // Returns where the item went, which in a sorted list is its sorted place.
    int AddItem(const std::string& text, INT_PTR data);
    // An item in any characters, also those Shift-JIS lacks.
    int AddItem(const std::wstring& text, INT_PTR data);
    int AddObject(const std::string& text, TObject* object) {
        return AddItem(text, reinterpret_cast<INT_PTR>(object));
    }
    int Add(const std::string& text) { return AddItem(text, 0); }
    // Puts the item at index (-1: after the last), sorted list or not.
    int InsertItem(int index, const std::string& text, INT_PTR data);
    int InsertObject(int index, const std::string& text, TObject* object) {
        return InsertItem(index, text, reinterpret_cast<INT_PTR>(object));
    }
    void Clear();
    int ItemIndex();
    void SetItemIndex(int index);

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    bool Reflected(TMessage& message) override;
    // The user chose another item.
    virtual void Change();
    // Draws one item of an owner-drawn list into ItemDC, prepared with the
    // colours of its state and with a brush of its background.
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    HDC ItemDC() const { return itemDC_; }
    HBRUSH ItemBrush() const { return itemBrush_; }
    // An item's text on one line in a rectangle of ItemDC, vertically centred.
    void DrawItemText(int index, RECT& rect);

private:
    int PutItem(UINT message, WPARAM where, const std::wstring& text, INT_PTR data);
    void HandleDrawItem(const DRAWITEMSTRUCT& draw);

    TComboBoxStyle style_ = TComboBoxStyle::DropDown;
    bool sorted_ = false;
    int itemHeight_ = 16;
    HDC itemDC_ = nullptr;
    HBRUSH itemBrush_ = nullptr;
};
