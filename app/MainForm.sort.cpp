// Sorting the list by name, type, size or date.
#include "MainForm.h"
#include <cstdlib>

namespace {
// The sort codes: the column compared, negative for descending order.
enum SortKey { ByName = 1, ByType = 2, BySize = 3, ByDate = 4 };

// The text an item shows in the column a sort code names, other than its name.
const std::string& SortText(const TListItem& item, int sortCode) {
    return item.SubItem(std::abs(sortCode) - 2);
}

// Names are compared exactly, in the system's word order: lstrcmpW orders the
// names the code page holds as lstrcmpA orders their ANSI forms (it compares
// them in wide characters), and puts the others among them by the same rule.
int CompareByText(const TListItem& item1, const TListItem& item2, int sortCode) {
    const int order =
        std::abs(sortCode) == ByName
            ? lstrcmpW(item1.WideCaption().c_str(), item2.WideCaption().c_str())
            : lstrcmpA(SortText(item1, sortCode).c_str(), SortText(item2, sortCode).c_str());
    return sortCode < 0 ? -order : order;
}

// Sizes of 2 GiB and more are compared in full.
int CompareByNumber(const TListItem& item1, const TListItem& item2, int sortCode) {
    const long long number1 = std::atoll(SortText(item1, sortCode).c_str());
    const long long number2 = std::atoll(SortText(item2, sortCode).c_str());
    const int order = (number1 > number2) - (number1 < number2);
    return sortCode < 0 ? -order : order;
}
} // namespace

void TMainWindow::SortBy(int key, TMenuItem* item, TSpeedButton* button) {
    const int sortCode = mnuView_sort_down->Checked() ? -key : key;
    ListView1->CustomSort(key == BySize ? CompareByNumber : CompareByText, sortCode);
    item->SetChecked(true);
    button->SetDown(true);
}

void TMainWindow::mnuView_sort_nameClick(TObject*) {
    SortBy(ByName, mnuView_sort_name, sbSortByName);
}

void TMainWindow::mnuView_sort_typeClick(TObject*) {
    SortBy(ByType, mnuView_sort_type, sbSortByType);
}

void TMainWindow::mnuView_sort_sizeClick(TObject*) {
    SortBy(BySize, mnuView_sort_size, sbSortBySize);
}

void TMainWindow::mnuView_sort_dateClick(TObject*) {
    SortBy(ByDate, mnuView_sort_date, sbSortByDate);
}

void TMainWindow::mnuView_sort_upClick(TObject*) {
    mnuView_sort_up->SetChecked(true);
    ReapplySort();
}

void TMainWindow::mnuView_sort_downClick(TObject*) {
    mnuView_sort_down->SetChecked(true);
    ReapplySort();
}

void TMainWindow::ReapplySort() {
    if (mnuView_sort_name->Checked())
        mnuView_sort_nameClick(this);
    else if (mnuView_sort_type->Checked())
        mnuView_sort_typeClick(this);
    else if (mnuView_sort_size->Checked())
        mnuView_sort_sizeClick(this);
    else if (mnuView_sort_date->Checked())
        mnuView_sort_dateClick(this);
}
