/*
 * Tests TListView through the real list window. What is set on the list and its TListItem objects
 * is read back with LVM messages, and clicks or keys sent to the window must come out as the
 * list's events. The fixture puts a report list with two columns on a form and shows it, so each
 * test starts with an empty list whose window exists. Rows are then held by TListItem pointer
 * while sorting and deleting change their index, and Order() gives the whole sequence in one
 * string.
 */
#include "comctrls/ImageList.h"
#include "comctrls/ListView.h"
#include "Input.h"
#include "MessagePump.h"
#include "sysutils/SysUtils.h"
#include "TestForm.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
struct ListFixture : testing::Test {
    TTestForm form;
    // Owned by the form, which frees it; the fixture has nothing to delete.
    TListView* list = new TListView(&form);

    ListFixture() {
        list->SetMultiSelect(true);
        list->SetReadOnly(true);
        list->SetRowSelect(true);
        list->SetViewStyle(TViewStyle::Report);
        list->AddColumn("名前", 95, TAlignment::LeftJustify);
        list->AddColumn("サイズ", 66, TAlignment::RightJustify);
        list->SetAlign(TAlign::Client);
        list->SetParent(&form);
        form.Show();
    }

    TListItem* AddRow(const std::string& caption, const std::string& size) {
        TListItem* item = list->AddItem();
        item->SetCaption(caption);
        item->AddSubItem(size);
        return item;
    }

    std::string TextInWindow(int row, int column) {
        wchar_t text[64] = L"";
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 64;
        // The text is asked for in UTF-16 and then turned into the program's own, so what the code
        // page lacks comes out as a question mark.
        SendMessageW(list->Handle(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return WideToText(text);
    }

    std::string Order() {
        std::string order;
        for (int i = 0; i < list->ItemCount(); ++i)
            order += list->Items(i)->Caption() + " ";
        return order;
    }

    POINT RowCentre(int row) {
        // LVM_GETITEMRECT takes the part wanted in the left field and writes the rectangle over
        // it; LVIR_LABEL is the caption alone.
        RECT r{LVIR_LABEL};
        SendMessageA(list->Handle(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

int BySizeThenReversed(const TListItem& a, const TListItem& b, int code) {
    // Compares numbers, not text, so 9 comes before 10; a negative code turns the sign round, and
    // the order with it.
    const int difference = std::stoi(a.SubItem(0)) - std::stoi(b.SubItem(0));
    return code < 0 ? -difference : difference;
}
} // namespace

TEST_F(ListFixture, RowsShowCaptionsAndSubItems) {
    AddRow("a.jpg", "10");
    AddRow("b.jpg", "9");
    LVCOLUMNA column{LVCF_FMT | LVCF_WIDTH};
    SendMessageA(list->Handle(), LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(column.cx, 66);
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
    EXPECT_EQ(TextInWindow(1, 0), "b.jpg");
    EXPECT_EQ(TextInWindow(1, 1), "9");
    list->Items(1)->SetSubItem(0, "99");
    EXPECT_EQ(TextInWindow(1, 1), "99");
}

TEST_F(ListFixture, CaptionsTheCodePageLacksAreShownExactly) {
    const std::wstring name = L"caf\u00e9 \ud55c\U0001F600.bmp";
    TListItem* item = AddRow("", "1");
    item->SetCaption(name);
    wchar_t text[64] = L"";
    LVITEMW row{};
    row.pszText = text;
    row.cchTextMax = 64;
    SendMessageW(list->Handle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&row));
    EXPECT_EQ(std::wstring(text), name);
    EXPECT_EQ(item->WideCaption(), name);
    // Only the first five characters are compared, as how many marks stand for the emoji differs
    // between systems.
    EXPECT_EQ(item->Caption().substr(0, 5), "caf? ");
    item->SetCaption("日本語.bmp");
    EXPECT_EQ(item->WideCaption(), L"\u65e5\u672c\u8a9e.bmp");
    EXPECT_EQ(TextInWindow(0, 0), "日本語.bmp");
}

TEST_F(ListFixture, ChangeEventNamesTheItemAndCanBeDetached) {
    TListItem* first = AddRow("a.jpg", "1");
    TListItem* second = AddRow("b.jpg", "2");
    std::vector<std::pair<TListItem*, TItemChange>> changes;
    list->OnChange = [&](const TObject* sender, TListItem* item, TItemChange change) {
        EXPECT_EQ(sender, list);
        changes.emplace_back(item, change);
    };
    second->SetSelected(true);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().first, second);
    EXPECT_EQ(changes.back().second, TItemChange::State);

    changes.clear();
    list->OnChange = nullptr;
    first->SetSelected(true);
    AddRow("c.jpg", "3");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_EQ(list->Selected(), first);
}

TEST_F(ListFixture, CustomSortReordersRowsBothWays) {
    std::vector<TListItem*> rows;
    for (const char* size : {"10", "9", "100", "1"})
        rows.push_back(AddRow(std::string("f") + size, size));
    ASSERT_TRUE(list->CustomSort(BySizeThenReversed, 3));
    EXPECT_EQ(Order(), "f1 f9 f10 f100 ");
    EXPECT_EQ(TextInWindow(0, 0), "f1");
    EXPECT_EQ(list->IndexOf(list->Items(2)), 2);
    // Rows found before the sort are where it put them.
    EXPECT_EQ(rows[0]->Index(), 2);
    EXPECT_EQ(rows[3]->Index(), 0);
    list->CustomSort(BySizeThenReversed, -3);
    EXPECT_EQ(Order(), "f100 f10 f9 f1 ");
    // The row of size 10 was third of four ascending, so it is second in the reversed order.
    EXPECT_EQ(rows[0]->Index(), 1);
    list->DeleteItems({rows[2], rows[3]});
    EXPECT_EQ(Order(), "f10 f9 ");
    EXPECT_EQ(rows[1]->Index(), 1);
}

TEST_F(ListFixture, AnErrorInTheSortComparisonReachesTheCallerOnceTheSortIsOver) {
    for (const char* size : {"10", "9", "100"})
        AddRow(std::string("f") + size, size);
    // The comparison is called from inside the system's sort, which an exception must not cross;
    // it has to be held until the sort has returned and then thrown to the caller.
    const auto failing = [](const TListItem&, const TListItem&, int) -> int {
        throw std::runtime_error("no order");
    };
    EXPECT_THROW(list->CustomSort(failing, 1), std::runtime_error);
    EXPECT_EQ(list->ItemCount(), 3);
    // A further sort shows that the failed one left the list usable, with its three rows and no
    // error still held.
    ASSERT_TRUE(list->CustomSort(BySizeThenReversed, 3));
    EXPECT_EQ(Order(), "f9 f10 f100 ");
}

TEST_F(ListFixture, ClicksAndKeysReachTheirEvents) {
    AddRow("a.jpg", "1");
    AddRow("b.jpg", "2");
    std::vector<std::string> events;
    list->OnMouseUp = [&](TObject*, TMouseButton button, TShiftState, int x, int y) {
        const POINT centre = RowCentre(1);
        // The handler's coordinates are the list's own client ones, as RowCentre gives them; one
        // pixel is allowed for rounding.
        EXPECT_NEAR(x, centre.x, 1);
        EXPECT_NEAR(y, centre.y, 1);
        events.push_back(button == TMouseButton::Right ? "right up" : "left up");
    };
    list->OnDblClick = [&](TObject*) { events.push_back("double"); };
    list->OnKeyUp = [&](TObject*, const WORD& key, TShiftState) {
        events.push_back("key " + std::to_string(key));
    };
    ClickAt(list->Handle(), RowCentre(1));
    EXPECT_TRUE(list->Items(1)->Selected());
    ClickAt(list->Handle(), RowCentre(1), true);
    PressKey(VK_DELETE);
    ClickAt(list->Handle(), RowCentre(1), false, true);
    // One entry for the left click, one for the right, one for the key (VK_DELETE is 46) and two
    // for the double click, whose left up comes before double.
    EXPECT_EQ(events,
              (std::vector<std::string>{"left up", "right up", "key 46", "left up", "double"}));
}

TEST_F(ListFixture, DeletingAndClearingRemoveRows) {
    AddRow("a.jpg", "1");
    TListItem* middle = AddRow("b.jpg", "2");
    AddRow("c.jpg", "3");
    middle->Delete();
    EXPECT_EQ(Order(), "a.jpg c.jpg ");
    list->ClearItems();
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_EQ(list->Selected(), nullptr);
}

TEST_F(ListFixture, StylesAndLargeImagesReachTheWindow) {
    auto* images = new TImageList(&form);
    images->SetSize(96, 96);
    list->SetLargeImages(images);
    list->SetViewStyle(TViewStyle::Icon);
    EXPECT_EQ(GetWindowLongA(list->Handle(), GWL_STYLE) & LVS_TYPEMASK, LVS_ICON);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(
                  SendMessageA(list->Handle(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0)),
              images->Handle());
    // The form owns the images, yet they go first here, so the list must drop its pointer and take
    // the handle out of the window.
    delete images;
    EXPECT_EQ(list->LargeImages(), nullptr);
    EXPECT_EQ(SendMessageA(list->Handle(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0), 0);
}

// The window unselects a row before it goes: a handler that heard of it would
// show a row that is gone, once for every row removed.
TEST_F(ListFixture, RowsRemovedReportNoChangesOfTheirOwn) {
    std::vector<TListItem*> rows;
    for (const char* caption : {"a", "b", "c", "d"})
        rows.push_back(AddRow(caption, "1"));
    // Selected before the handler is attached, so that the list of changes starts empty.
    for (TListItem* row : rows)
        row->SetSelected(true);
    std::vector<TListItem*> changed;
    list->OnChange = [&](TObject*, TListItem* item, TItemChange) { changed.push_back(item); };
    list->DeleteItems({rows[0], rows[2]});
    EXPECT_TRUE(changed.empty()) << changed.size() << " changes";
    EXPECT_EQ(list->SelCount(), 2);
    // Shows that the silence ended with the deletion and the handler hears changes again.
    rows[1]->SetSelected(false);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back(), rows[1]);
}

TEST_F(ListFixture, DeletingSeveralRowsRemovesExactlyThoseWhateverTheirOrder) {
    std::vector<TListItem*> rows;
    for (const char* caption : {"a", "b", "c", "d", "e", "f"})
        rows.push_back(AddRow(caption, "1"));
    // Rows b and a are out of order and b is named twice; taking it as a second row to remove
    // would cost one more. Of six rows, three go: a, b and e.
    list->DeleteItems({rows[1], rows[4], rows[1], rows[0]});
    EXPECT_EQ(Order(), "c d f ");
    EXPECT_EQ(TextInWindow(0, 0), "c");
    EXPECT_EQ(TextInWindow(2, 0), "f");
    EXPECT_EQ(rows[5]->Index(), 2);
    // An empty list of rows is allowed and removes nothing.
    list->DeleteItems({});
    EXPECT_EQ(list->ItemCount(), 3);
}
