/*
 * Shows real forms with real controls and checks their behaviour through window bounds, window
 * messages, simulated input and pixels. Add and the two structs, Layout and ButtonForm, build the
 * forms; the form owns the controls, so the tests delete none. Several tests pump messages after
 * showing a form, so that painting and activation have happened before anything is checked. Input
 * goes to the focused or clicked window, so these tests need a desktop where their forms can
 * become active.
 */
#include "buttons/SpeedButton.h"
#include "comctrls/StatusBar.h"
#include "controls/Align.h"
#include "extctrls/Image.h"
#include "FailingAllocation.h"
#include "extctrls/Panel.h"
#include "extctrls/Splitter.h"
#include "forms/Application.h"
#include "Input.h"
#include "MessagePump.h"
#include "stdctrls/Button.h"
#include "stdctrls/ComboBox.h"
#include "stdctrls/Edit.h"
#include "stdctrls/ListBox.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include "TestForm.h"
#include "WindowBounds.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Sets the size before the alignment and the parent, because alignment keeps one dimension as the
// thickness: the height for Top and Bottom, the width for Left. The other is stretched. The form
// is the owner whichever control is the parent.
template <class T> T* Add(TTestForm& form, TControl* parent, TAlign align, int size) {
    auto* control = new T(&form);
    control->SetBounds(0, 0, size, size);
    control->SetAlign(align);
    control->SetParent(parent);
    return control;
}

// The browser's layout: a toolbar strip, a status bar, a tree pane with a
// splitter and the list pane filling the rest.
struct Layout {
    // Has to stay the first member: members are initialised in the order of their declaration, and
    // the initialisers below pass the form to Add.
    TTestForm form;
    TPanel* top = Add<TPanel>(form, &form, TAlign::Top, 28);
    TStatusBar* status = Add<TStatusBar>(form, &form, TAlign::Bottom, 18);
    TPanel* left = Add<TPanel>(form, &form, TAlign::Left, 155);
    TSplitter* splitter = nullptr;
    TPanel* client = nullptr;

    Layout() {
        splitter = Add<TSplitter>(form, &form, TAlign::Left, 3);
        // Left-aligned controls are lined up by their left edges. Add puts each at 0, so the
        // splitter is moved to the width of the pane, 155, to come after it.
        splitter->SetLeft(155);
        client = Add<TPanel>(form, &form, TAlign::Client, 10);
        form.SetClientSize(632, 434);
        form.Show();
    }
};
} // namespace

TEST(Controls, AlignedChildrenShareTheClientArea) {
    Layout layout;
    EXPECT_EQ(BoundsInParent(*layout.top), (TRect{0, 0, 632, 28}));
    EXPECT_EQ(BoundsInParent(*layout.status), (TRect{0, 416, 632, 434}));
    EXPECT_EQ(BoundsInParent(*layout.left), (TRect{0, 28, 155, 416}));
    EXPECT_EQ(BoundsInParent(*layout.splitter), (TRect{155, 28, 158, 416}));
    // What the others leave: 155 + 3 = 158 on the left, 28 under the toolbar, and 434 - 18 = 416
    // above the status bar.
    EXPECT_EQ(BoundsInParent(*layout.client), (TRect{158, 28, 632, 416}));

    layout.form.SetClientSize(700, 500);
    EXPECT_EQ(BoundsInParent(*layout.client), (TRect{158, 28, 700, 482}));
}

TEST(Controls, AlignmentPlacesEachKindInItsTurnAndTheClientInWhatIsLeft) {
    const TRect client{0, 0, 200, 100};
    using A = TAlign;
    // The placed rectangles are in the order of the slots, not in the order of placing. In the
    // first case the second slot has the smaller top, so it takes rows 0 to 20 and the first slot
    // follows with its height of 10. In the last case left and right overlap, and the client gets
    // width 0 at 150 instead of running back to 50.
    struct Case {
        const char* what;
        std::vector<TAlignSlot> slots;
        std::vector<TRect> placed;
    };
    const Case cases[] = {
        {"tops stack in the order of their tops",
         {{A::Top, true, {0, 50, 10, 60}}, {A::Top, true, {0, 0, 10, 20}}},
         {{0, 20, 200, 30}, {0, 0, 200, 20}}},
        {"bottom, then left and right inside what the top and bottom leave",
         {{A::Bottom, true, {0, 0, 5, 10}},
          {A::Left, true, {0, 0, 30, 5}},
          {A::Right, true, {0, 0, 40, 5}},
          {A::Top, true, {0, 0, 5, 15}}},
         {{0, 90, 200, 100}, {0, 15, 30, 90}, {160, 15, 200, 90}, {0, 0, 200, 15}}},
        {"the client fills the rest; hidden and unaligned keep their bounds",
         {{A::Client, true, {0, 0, 1, 1}},
          {A::Left, false, {3, 3, 50, 50}},
          {A::None, true, {7, 7, 9, 9}},
          {A::Left, true, {0, 0, 60, 1}}},
         {{60, 0, 200, 100}, {3, 3, 50, 50}, {7, 7, 9, 9}, {0, 0, 60, 100}}},
        {"a client squeezed out gets no negative size",
         {{A::Left, true, {0, 0, 150, 1}},
          {A::Right, true, {0, 0, 150, 1}},
          {A::Client, true, {0, 0, 1, 1}}},
         {{0, 0, 150, 100}, {50, 0, 200, 100}, {150, 0, 150, 100}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlignedBounds(client, c.slots), c.placed) << c.what;
}

TEST(Controls, DraggingTheSplitterResizesThePaneBeforeIt) {
    Layout layout;
    HWND bar = layout.splitter->Handle();
    POINT grip{1, 100}, screen = grip;
    ClientToScreen(bar, &screen);
    // The real cursor is moved along with the messages, so the drag is the same whether the
    // position is read from the cursor or from the message.
    SetCursorPos(screen.x, screen.y);
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grip.x, grip.y));
    SetCursorPos(screen.x + 45, screen.y);
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grip.x + 45, grip.y));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(grip.x + 45, grip.y));
    // 155 + 45 = 200 for the pane; the splitter's 3 pixels then put the client at 203.
    EXPECT_EQ(layout.left->Width(), 200);
    EXPECT_EQ(BoundsInParent(*layout.client).Left, 203);
}

TEST(Controls, AnErrorWhileAligningLeavesTheParentAligningAfterwards) {
    TTestForm form;
    TPanel* client = Add<TPanel>(form, &form, TAlign::None, 10);
    form.Show();
    {
        // Lives only in this block, so allocation works again by the time the form is resized.
        const TFailingAllocation failure;
        EXPECT_THROW(client->SetAlign(TAlign::Client), std::bad_alloc);
    }
    // A parent that still took itself to be busy aligning after the exception would pass over this
    // resize, and the panel would keep its width of 10.
    form.SetClientSize(300, 200);
    EXPECT_EQ(client->Width(), 300);
    EXPECT_EQ(client->Height(), 200);
}

TEST(Controls, ChildrenTakeTheFormsFont) {
    TTestForm form([](TTestForm& f) {
        f.Font().SetName("ＭＳ Ｐゴシック");
        f.Font().SetCharset(SHIFTJIS_CHARSET);
        f.Font().SetHeight(-12);
        auto* panel = new TPanel(&f);
        panel->SetParent(&f);
        auto* combo = new TComboBox(&f);
        combo->SetParent(panel);
    });
    form.Show();
    // The first GW_CHILD gives the panel, the second the combo box inside it. Neither was given a
    // font, so the form's font has to come down two levels.
    HWND combo = GetWindow(GetWindow(form.Handle(), GW_CHILD), GW_CHILD);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(combo, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(WideToText(font.lfFaceName), "ＭＳ Ｐゴシック");
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
}

// Buttons 1 and 2 form a group that may be all up, 3 and 4 one that may not.
TEST(Controls, SpeedButtonGroupsActAsRadioButtons) {
    TTestForm form;
    std::vector<TSpeedButton*> buttons;
    std::vector<int> clicks;
    for (int i = 0; i < 4; ++i) {
        auto* button = new TSpeedButton(&form);
        button->SetBounds(10 + 30 * i, 10, 24, 24);
        button->SetGroupIndex(i < 2 ? 1 : 2);
        button->SetParent(&form);
        button->OnClick = [&clicks, i](TObject*) { clicks.push_back(i); };
        buttons.push_back(button);
    }
    // Set on the first button alone, yet it has to hold for group 1, while group 2 keeps one
    // button down.
    buttons[0]->SetAllowAllUp(true);
    buttons[2]->SetDown(true);
    form.Show();
    auto downs = [&] {
        std::string s;
        for (auto* b : buttons)
            s += b->Down() ? 'D' : 'u';
        return s;
    };
    const struct Step {
        int click;
        const char* expected;
    } steps[] = {{1, "uDDu"}, {0, "DuDu"}, {0, "uuDu"}, {3, "uuuD"}, {3, "uuuD"}, {2, "uuDu"}};
    // Starts from "uuDu". Clicking 0 a second time releases it, which group 1 allows; clicking 3 a
    // second time leaves it down, as group 2 must have one down.
    for (const Step& step : steps) {
        ClickAt(buttons[step.click]->Handle(), POINT{12, 12});
        EXPECT_EQ(downs(), step.expected) << "after clicking button " << step.click;
    }
    // Each click is reported, including the second one on button 3, which changes nothing.
    EXPECT_EQ(clicks, (std::vector<int>{1, 0, 0, 3, 3, 2}));
}

TEST(Controls, HintIsShownAsATooltip) {
    TTestForm form;
    auto* button = new TSpeedButton(&form);
    button->SetHint("読込み");
    button->SetShowHint(true);
    button->SetParent(&form);
    form.Show();
    HWND tips = Application->Hints().Handle();
    ASSERT_NE(tips, nullptr);
    TTTOOLINFOW tool{};
    // The V2 size leaves out the structure's last field; older versions of the common controls do
    // not accept the full size. The window and the id below must match those the tool was
    // registered with, or no text comes back.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = form.Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(button->Handle());
    wchar_t text[80] = L"";
    tool.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(WideToText(text), "読込み");
}

TEST(Controls, StatusPanelsHaveTheirWidthsAndAlignedTexts) {
    TTestForm form;
    auto* bar = new TStatusBar(&form);
    bar->SetParent(&form);
    for (int width : {100, 80, 50})
        bar->AddPanel()->SetWidth(width);
    bar->Panels(1)->SetAlignment(TAlignment::RightJustify);
    bar->Panels(1)->SetText("123Byte");
    form.Show();
    // SB_GETPARTS gives right edges, not widths: 100, then 100 + 80 = 180. The last part gets -1,
    // which lets it run to the end of the bar, so its own width of 50 does not show.
    int edges[3] = {};
    ASSERT_EQ(SendMessageA(bar->Handle(), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
    EXPECT_EQ(edges[0], 100);
    EXPECT_EQ(edges[1], 180);
    EXPECT_EQ(edges[2], -1);
    char text[64] = "";
    SendMessageA(bar->Handle(), SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
    // Two leading tabs are how a status bar is told to align text to the right. They belong to the
    // window's text and must not show up in the panel's Text.
    EXPECT_STREQ(text, "\t\t123Byte");
    EXPECT_EQ(bar->Panels(1)->Text(), "123Byte");
    // A text the code page lacks is shown exactly.
    bar->Panels(0)->SetText(std::wstring(L"caf\u00e9.bmp"));
    wchar_t wide[64] = L"";
    SendMessageW(bar->Handle(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(wide));
    EXPECT_STREQ(wide, L"caf\u00e9.bmp");
    EXPECT_EQ(bar->Panels(0)->Text(), "caf?.bmp");

    // A text wider than its panel widens it, and the made width comes back after.
    bar->Panels(1)->SetText("1028192Byte 1028192Byte");
    ASSERT_EQ(SendMessageA(bar->Handle(), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
    EXPECT_GT(edges[1] - edges[0], 80);
    // The widening applies to the window's parts alone. The panel remembers 80, and that is how
    // the edge gets back to 180 once the text is short again.
    EXPECT_EQ(bar->Panels(1)->Width(), 80);
    bar->Panels(1)->SetText("1Byte");
    ASSERT_EQ(SendMessageA(bar->Handle(), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
    EXPECT_EQ(edges[1], 180);
}

TEST(Controls, SortedComboKeepsObjectsWithTheirItems) {
    TTestForm form;
    auto* combo = new TComboBox(&form);
    combo->SetSorted(true);
    combo->SetStyle(TComboBoxStyle::DropDownList);
    combo->SetParent(&form);
    form.Show();
    TObject png, bmp, all;
    combo->AddObject("*.PNG", &png);
    combo->AddObject("全ての画像ﾌｧｲﾙ", &all);
    // Added last but sorted to the front, which shifts the others; the checks below make sure each
    // object moved with its item.
    EXPECT_EQ(combo->AddObject("*.BMP", &bmp), 0);
    ASSERT_EQ(combo->Count(), 3);
    EXPECT_EQ(combo->Items(0), "*.BMP");
    EXPECT_EQ(combo->Objects(0), &bmp);
    EXPECT_EQ(combo->Items(1), "*.PNG");
    EXPECT_EQ(combo->Objects(1), &png);
    EXPECT_EQ(combo->Objects(2), &all);
    TObject last;
    EXPECT_EQ(combo->InsertObject(-1, "*.AAA", &last), 3) << "inserted where asked, not sorted";
    EXPECT_EQ(combo->Objects(3), &last);
    // The list now ends in "*.AAA", which is out of order, and "*.GIF" still has to land between
    // "*.BMP" and "*.PNG".
    EXPECT_EQ(combo->AddObject("*.GIF", &png), 1) << "the others still sorted";

    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    // Selecting from code must not count as a change: the counter is already in place here and is
    // expected to be 1 after the key press.
    combo->SetItemIndex(0);
    combo->SetFocus();
    PressKey(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(changes, 1);
}

TEST(Controls, ImageTakesThePictureOverAndDrawsItAtItsOwnSizeUnlessStretched) {
    TTestForm form;
    auto* image = new TImage(&form);
    image->SetBounds(0, 0, 60, 40);
    image->SetParent(&form);
    TBitmap picture;
    picture.SetSize(20, 10);
    picture.Canvas().Brush().SetColor(RGB(200, 0, 0));
    picture.Canvas().FillRect(TRect{0, 0, 20, 10});
    image->TakePicture(picture);
    EXPECT_EQ(picture.Width(), 0) << "left empty, free to be used again";
    EXPECT_EQ(image->Picture().Width(), 20);
    // Reusing the emptied bitmap in another colour would change the image as well if the two still
    // shared pixels.
    picture.SetSize(20, 10);
    picture.Canvas().Brush().SetColor(RGB(0, 200, 0));
    picture.Canvas().FillRect(TRect{0, 0, 20, 10});
    form.Show();
    PumpFor(50);
    auto shown = [&](int x, int y) {
        // Forces a pending repaint through first, as GetPixel reads whatever is on the window at
        // that moment.
        UpdateWindow(image->Handle());
        HDC dc = GetDC(image->Handle());
        const COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(image->Handle(), dc);
        return colour;
    };
    // The last pixel of the 20 by 10 picture. The next check, at (30, 20), lies inside the control
    // but outside the picture, so it finds the background.
    EXPECT_EQ(shown(19, 9), RGB(200, 0, 0)) << "the picture it took, not what came after";
    EXPECT_EQ(shown(30, 20), GetSysColor(COLOR_BTNFACE));
    image->SetStretch(true);
    EXPECT_EQ(shown(59, 39), RGB(200, 0, 0));
}

TEST(Controls, EditTellsOfEveryChangeOfItsText) {
    TTestForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    std::vector<std::string> seen;
    edit->OnChange = [&](TObject*) { seen.push_back(edit->Text()); };
    edit->SetText("before the window");
    form.Show();
    edit->SetText("set");
    edit->SetFocus();
    // Moves the caret behind "set", so the typed letter is appended. The key arrives without
    // Shift, hence the small x.
    PressKey(VK_END);
    PressKey('X');
    EXPECT_EQ(seen, (std::vector<std::string>{"before the window", "set", "setx"}));
}

namespace {
// A form with an edit, a default and a cancel button and one more button.
struct ButtonForm {
    TTestForm form;
    TEdit* edit = Add<TEdit>(form, &form, TAlign::None, 20);
    TButton* other = Add<TButton>(form, &form, TAlign::None, 20);
    TButton* ok = Add<TButton>(form, &form, TAlign::None, 20);
    TButton* cancel = Add<TButton>(form, &form, TAlign::None, 20);
    std::string pressed;

    ButtonForm() {
        // Set on the third and fourth controls, so neither role can come from being first in the
        // tab order.
        ok->SetDefault(true);
        cancel->SetCancel(true);
        // The binding is copied into the lambda by name = name, because C++17 does not let a
        // lambda capture a structured binding directly. The lambdas hold this, so a ButtonForm
        // must stay where it was built.
        for (auto [button, name] : {std::pair{other, "other"}, {ok, "ok"}, {cancel, "cancel"}})
            button->OnClick = [this, name = name](TObject*) { pressed += name; };
        form.Show();
        PumpFor(50);
    }
};
} // namespace

TEST(Controls, EnterAndEscPressTheDefaultAndTheCancelButton) {
    const struct Case {
        const char* what;
        bool focusOther;
        bool okEnabled;
        WORD key;
        const char* pressed;
    } cases[] = {
        {"Enter in the edit", false, true, VK_RETURN, "ok"},
        {"Enter on another button", true, true, VK_RETURN, "other"},
        {"Enter while the default is disabled", false, false, VK_RETURN, ""},
        {"Esc", false, true, VK_ESCAPE, "cancel"},
        {"Esc on another button", true, true, VK_ESCAPE, "cancel"},
    };
    for (const Case& c : cases) {
        // A new form for each case, so pressed starts empty and no focus or disabled state is
        // carried over.
        ButtonForm f;
        f.ok->SetEnabled(c.okEnabled);
        (c.focusOther ? static_cast<TControl*>(f.other) : f.edit)->SetFocus();
        PressKey(c.key);
        EXPECT_EQ(f.pressed, c.pressed) << c.what;
    }
}

TEST(Controls, AFormGivesTheFocusToItsFirstControlAndBackAfterAnotherWindow) {
    ButtonForm f;
    EXPECT_EQ(GetFocus(), f.edit->Handle()) << "the first in the tab order";
    // Not the first control, so the last check can tell focus that was restored from focus that
    // was merely given to the first control again.
    f.cancel->SetFocus();
    TTestForm other;
    other.Show();
    PumpFor(50);
    other.Hide();
    SetActiveWindow(f.form.Handle());
    PumpFor(50);
    EXPECT_EQ(GetFocus(), f.cancel->Handle());
}

TEST(Controls, ListBoxReplacesAnItemInItsPlace) {
    TTestForm form;
    auto* list = Add<TListBox>(form, &form, TAlign::Client, 10);
    for (const char* text : {"a", "b", "c"})
        list->Add(text);
    list->SetItemIndex(1);
    // A Windows list box has no message for replacing a string; it takes a deletion and an
    // insertion, which drops the selection. The selected index therefore has to be put back.
    list->SetItem(1, "B");
    EXPECT_EQ(list->Items(1), "B");
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->Count(), 3);
    // With three items, 4 lies beyond even the place after the last one, and index 3 names no item
    // to delete.
    EXPECT_THROW(list->Insert(4, "x"), EInvalidOperation);
    EXPECT_THROW(list->Delete(3), EInvalidOperation);
}
