/*
 * Keeps each text and its object pointer in one vector element, so Insert and Delete shift both
 * together and an index names the pair.
 */
#pragma once

#include "classes/Object.h"
#include <string>
#include <vector>

// An ordered list of texts, each with an attached object that it does not own.
class TStringList : public TObject {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // at() throws std::out_of_range for a bad index, negative ones included, since they turn into
    // huge unsigned values.
    const std::string& operator[](int index) const { return items_.at(index).text; }
    const std::string& Strings(int index) const { return (*this)[index]; }
    TObject* Objects(int index) const { return items_.at(index).object; }

    int Add(const std::string& text) { return AddObject(text, nullptr); }
    int AddObject(const std::string& text, TObject* object);
    void Insert(int index, const std::string& text);
    // The attached object stays.
    void Put(int index, const std::string& text) { items_.at(index).text = text; }
    void Delete(int index);
    void Clear() { items_.clear(); }
    int IndexOf(const std::string& text) const;

private:
    struct Item {
        std::string text;
        TObject* object;
    };
    std::vector<Item> items_;
};
