#pragma once

#include "classes/Component.h"
#include <string>

// The system's dialog for choosing a file to open. The file comes back by
// its exact name; the current directory stays what it was.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);

    // Pairs of a description and its patterns: "Text (*.txt)|*.txt|All (*.*)|*.*".
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter) { filter_ = filter; }
    // The pair chosen when the dialog opens, counted from 1.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    const std::wstring& FileName() const { return fileName_; }

    // Shows the dialog; true when the user picked a file.
    bool Execute();

private:
    std::string filter_;
    int filterIndex_ = 1;
    std::wstring fileName_;
};
