/*
 * Adds, removes and finds entries; positions are checked before an iterator is made from them, so
 * a bad index changes nothing.
 */
#include "classes/StringList.h"
#include "sysutils/Exceptions.h"

int TStringList::AddObject(const std::string& text, TObject* object) {
    items_.push_back({text, object});
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& text) {
    // Count() is allowed and appends; Delete must stay below it.
    if (index < 0 || index > Count())
        RaiseListIndexError(index);
    items_.insert(items_.begin() + index, Item{text, nullptr});
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    items_.erase(items_.begin() + index);
}

// The first exact match wins.
int TStringList::IndexOf(const std::string& text) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].text == text)
            return i;
    return -1;
}
