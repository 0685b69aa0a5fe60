#pragma once

#include "classes/Component.h"
#include "classes/Events.h"
#include "menus/ShortCut.h"
#include <functional>
#include <string>
#include <vector>

// One item of a menu, with its sub-items. A caption of "-" makes a separator;
// "&" marks the accelerator. Checking a radio item unchecks the radio items
// of the same group beside it.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool radioItem);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int groupIndex);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The key that gives the item's command; the menu shows its text.
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortCut);

    TMenuItem* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(index); }
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item) { Insert(Count(), item); }
    void Insert(int index, TMenuItem* item);
    // Takes the item out of this menu without freeing it.
    void Remove(TMenuItem* item);
    void Delete(int index) { Remove(Items(index)); }

    virtual void Click();
    TNotifyEvent OnClick;

    UINT Command() const { return command_; }
    // The item with this command among this item and all below it, or null.
    TMenuItem* Find(UINT command);
    // The enabled item with this key among those below this one, or null.
    TMenuItem* FindShortCut(TShortCut shortCut);
    // The menu of the sub-items; for a menu bar's root it is a bar.
    HMENU Handle();
    void MakeMenuBar() { menuBar_ = true; }

    // Raised on the root item whenever anything below it changes.
    std::function<void()> OnMenuChanged;

private:
    void Changed();
    void RebuildHandle();
    void AppendTo(HMENU menu);
    TMenuItem* Root();

    std::string caption_;
    bool checked_ = false;
    bool radioItem_ = false;
    int groupIndex_ = 0;
    bool enabled_ = true;
    TShortCut shortCut_ = scNone;
    bool menuBar_ = false;
    UINT command_;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    HMENU handle_ = nullptr;
};
