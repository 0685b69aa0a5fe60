/*
 * Builds menus from TMenuItem trees and checks them against the Win32 menu that Windows holds, so
 * a change that reaches only the C++ items fails. NewItem makes and attaches the items, and
 * StateOf reads one entry back from the HMENU by position. Clicks are tried two ways, as a
 * WM_COMMAND sent to the form and through the popup's own loop, and both must end in the item's
 * OnClick with the item as sender.
 */
#include "DialogAnswerer.h"
#include "Input.h"
#include "menus/MainMenu.h"
#include "menus/PopupMenu.h"
#include "MessagePump.h"
#include "sysutils/SysUtils.h"
#include "TestForm.h"
#include <gtest/gtest.h>
#include <string>

namespace {
struct ItemState {
    std::string caption;
    bool checked;
    bool radio;
    bool separator;
};

// Positions count from 0, as the TRUE argument asks for a position and not a command id. The
// structure starts zeroed, so if the call fails the result is an empty caption with all three
// flags false. At most 63 characters of a caption fit.
ItemState StateOf(HMENU menu, int position) {
    wchar_t caption[64] = L"";
    MENUITEMINFOW info{sizeof info};
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = caption;
    info.cch = 64;
    GetMenuItemInfoW(menu, position, TRUE, &info);
    return {WideToText(caption), (info.fState & MFS_CHECKED) != 0,
            (info.fType & MFT_RADIOCHECK) != 0, (info.fType & MFT_SEPARATOR) != 0};
}

// Group 0 leaves a plain item; another number makes it a radio item of that group. The caption and
// group are set before Add, so the parent receives a finished item.
TMenuItem* NewItem(TComponent* owner, TMenuItem* parent, const std::string& caption,
                   int group = 0) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    if (group) {
        item->SetRadioItem(true);
        item->SetGroupIndex(group);
    }
    parent->Add(item);
    return item;
}
} // namespace

TEST(Menu, BarShowsCaptionsChecksAndRadioGroups) {
    TMainMenu* menu = nullptr;
    TMenuItem *name = nullptr, *size = nullptr, *up = nullptr, *down = nullptr;
    TTestForm form([&](TTestForm& f) {
        menu = new TMainMenu(&f);
        TMenuItem* view = NewItem(&f, menu->Items(), "表示(&V)");
        TMenuItem* sort = NewItem(&f, view, "並び替え(&S)");
        name = NewItem(&f, sort, "名前順(&N)", 1);
        size = NewItem(&f, sort, "サイズ順(&S)", 1);
        NewItem(&f, sort, "-", 2);
        up = NewItem(&f, sort, "昇順(&U)", 3);
        down = NewItem(&f, sort, "降順(&D)", 3);
        name->SetChecked(true);
        // Both name and up may stay checked, since they lie in different groups, 1 and 3.
        up->SetChecked(true);
        f.SetMenu(menu);
    });
    form.Show();
    HMENU bar = GetMenu(form.Handle());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(StateOf(bar, 0).caption, "表示(&V)");
    // The inner call enters the first entry of the bar, the outer one that entry's first item, the
    // sort menu.
    HMENU sort = GetSubMenu(GetSubMenu(bar, 0), 0);
    ASSERT_EQ(GetMenuItemCount(sort), 5);
    EXPECT_TRUE(StateOf(sort, 2).separator);

    // Checking size must clear name, and checking down must clear up, in the menu already on
    // screen. By position that leaves 1 and 4 checked, with the separator at 2 skipped below.
    size->SetChecked(true);
    down->SetChecked(true);
    const bool expected[] = {false, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        if (i != 2) {
            EXPECT_EQ(StateOf(sort, i).checked, expected[i]) << StateOf(sort, i).caption;
            EXPECT_TRUE(StateOf(sort, i).radio);
        }
    EXPECT_FALSE(name->Checked());
    EXPECT_TRUE(size->Checked());
}

TEST(Menu, CommandsReachTheClickedItem) {
    TMainMenu* menu = nullptr;
    TMenuItem* exit = nullptr;
    TObject* clicked = nullptr;
    TTestForm form([&](TTestForm& f) {
        menu = new TMainMenu(&f);
        TMenuItem* file = NewItem(&f, menu->Items(), "ﾌｧｲﾙ(&F)");
        exit = NewItem(&f, file, "終了(&X)");
        exit->OnClick = [&](TObject* sender) { clicked = sender; };
        f.SetMenu(menu);
    });
    form.Show();
    // The high word 0 and the zero LPARAM mark the command as coming from a menu. SendMessage
    // returns after the form has handled it, so clicked can be checked at once.
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(exit->Command(), 0), 0);
    EXPECT_EQ(clicked, exit);
}

TEST(Menu, ItemsAddedAndRemovedAtRunTimeShowInTheMenu) {
    TTestForm form;
    auto* popup = new TPopupMenu(&form);
    for (const char* caption : {"ﾋﾞｭｰｱ表示", "画像ｺﾋﾟｰ", "ﾌｧｲﾙ削除", "-"})
        NewItem(&form, popup->Items(), caption);
    // The first round finds 4 items, deletes none and adds two; the second deletes those two and
    // adds two again, so 6 remain. The inner loop ends only because a deleted item leaves its
    // parent's list.
    for (int round = 0; round < 2; ++round) {
        while (popup->Items()->Count() > 4)
            delete popup->Items()->Items(popup->Items()->Count() - 1);
        // These items have no owner, so the test deletes them itself, here and at the end.
        for (const char* caption : {"ツール&1", "ツール2"})
            NewItem(nullptr, popup->Items(), caption);
    }
    ASSERT_EQ(GetMenuItemCount(popup->Handle()), 6);
    EXPECT_EQ(StateOf(popup->Handle(), 4).caption, "ツール&1");
    while (popup->Items()->Count() > 4)
        delete popup->Items()->Items(popup->Items()->Count() - 1);
    EXPECT_EQ(GetMenuItemCount(popup->Handle()), 4);
}

TEST(Menu, PopupRunsTheChosenItem) {
    TTestForm form;
    form.Show();
    auto* popup = new TPopupMenu(&form);
    NewItem(&form, popup->Items(), "ﾋﾞｭｰｱ表示");
    TMenuItem* copy = NewItem(&form, popup->Items(), "画像ｺﾋﾟｰ");
    TObject* clicked = nullptr;
    copy->OnClick = [&](TObject* sender) { clicked = sender; };
    // The focus coming to the form once the menu is open would close it, and
    // an item under the pointer (where a test before left it) would be the
    // one the keys move from.
    ASSERT_TRUE(AwaitForeground(form.Handle()));
    SetCursorPos(0, 0);
    // The menu runs its own loop; a user picks the second item by keyboard.
    MenuAnswerer user(MenuAnswerer::Pick(1));
    popup->Popup(150, 150);
    EXPECT_TRUE(user.Wait());
    EXPECT_EQ(clicked, copy) << user.Seen();
}
