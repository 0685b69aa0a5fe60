// The program's texts are Shift-JIS whatever the system's code page: every
// kind of control shows them wide, exactly, also where the code page is 1252.
#include "comctrls/ListView.h"
#include "comctrls/StatusBar.h"
#include "comctrls/TreeView.h"
#include "DialogAnswerer.h"
#include "forms/Application.h"
#include "menus/MainMenu.h"
#include "MessagePump.h"
#include "registry/Registry.h"
#include "SavedRegistryKey.h"
#include "stdctrls/Button.h"
#include "stdctrls/ComboBox.h"
#include "stdctrls/Edit.h"
#include "stdctrls/Label.h"
#include "stdctrls/ListBox.h"
#include "sysutils/SysUtils.h"
#include "TestForm.h"
#include <commctrl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// A text of the program, and the characters a user must see for it.
const char* const Text = "ﾌｧｲﾙ名 画像ｻｲｽﾞ 全ての画像ﾌｧｲﾙ ～";
// Shown is the same text as UTF-16. Read through code page 1252, the Shift-JIS bytes of Text would
// turn into other characters, so a control that lets the system's code page convert fails the
// comparison there. The closing ～ also depends on the table used: Windows code page 932 maps its
// bytes to U+FF5E, some other Shift-JIS tables to U+301C.
const wchar_t* const Shown = L"ﾌｧｲﾙ名 画像ｻｲｽﾞ 全ての画像ﾌｧｲﾙ ～";

// The form is passed as owner, so callers keep the pointer without deleting it. T needs a
// constructor that takes the owner, besides SetBounds and SetParent.
template <class T> T* Put(TTestForm& form) {
    auto* control = new T(&form);
    control->SetBounds(10, 10, 300, 100);
    control->SetParent(&form);
    return control;
}

// Returns at most 255 characters, and an empty string if the window has no text or the call fails.
std::wstring WindowTextOf(HWND window) {
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return text;
}

// The caption bar as the window painted it, pixel by pixel.
std::vector<COLORREF> PaintedCaption(HWND window) {
    // RDW_FRAME includes the caption bar, which lies outside the client area, and RDW_UPDATENOW
    // paints before the call returns. Without them the pixels read below could still show the
    // former caption.
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    RECT bounds;
    GetWindowRect(window, &bounds);
    // A window DC has its origin at the window's outer corner, so the caption's rows begin below
    // the frame. The columns run over the full window width.
    const int top = GetSystemMetrics(SM_CYFRAME);
    const int bottom = top + GetSystemMetrics(SM_CYCAPTION);
    HDC dc = GetWindowDC(window);
    std::vector<COLORREF> pixels;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < bounds.right - bounds.left; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return pixels;
}

// Puts the text into one kind of control on the shown form and reads it back
// from the control's window.
struct TextCase {
    // Names the case in the failure message.
    const char* kind;
    // Gets a form that is already shown and returns what the control's window holds, not what the
    // C++ object remembers.
    std::function<std::wstring(TTestForm&)> showAndRead;
};

// The test below runs every row, so another kind of control needs only a row here. The reading
// goes through wide messages and functions, as an ANSI one would convert the text through the
// system's code page and hide or cause a difference.
const TextCase textCases[] = {
    {"form caption",
     [](TTestForm& form) {
         form.SetCaption(Text);
         return WindowTextOf(form.Handle());
     }},
    {"label",
     [](TTestForm& form) {
         TLabel* label = Put<TLabel>(form);
         label->SetText(Text);
         return WindowTextOf(label->Handle());
     }},
    {"button",
     [](TTestForm& form) {
         TButton* button = Put<TButton>(form);
         button->SetText(Text);
         return WindowTextOf(button->Handle());
     }},
    {"edit",
     [](TTestForm& form) {
         TEdit* edit = Put<TEdit>(form);
         edit->SetText(Text);
         return WindowTextOf(edit->Handle());
     }},
    {"combo box item",
     [](TTestForm& form) {
         TComboBox* combo = Put<TComboBox>(form);
         combo->Add(Text);
         // CB_GETLBTEXT is given no buffer size and copies the whole item, so the buffer must be
         // larger than any text used here. The same holds for LB_GETTEXT and SB_GETTEXTW further
         // down.
         wchar_t text[256] = L"";
         SendMessageW(combo->Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
         return std::wstring(text);
     }},
    {"list box item",
     [](TTestForm& form) {
         TListBox* list = Put<TListBox>(form);
         list->Add(Text);
         wchar_t text[256] = L"";
         SendMessageW(list->Handle(), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
         return std::wstring(text);
     }},
    {"list view column",
     [](TTestForm& form) {
         TListView* list = Put<TListView>(form);
         // Columns are shown only in the report view.
         list->SetViewStyle(TViewStyle::Report);
         list->AddColumn(Text, 95, TAlignment::LeftJustify);
         wchar_t text[256] = L"";
         // The first member is the mask, and the rest start as zero. The control fills the buffer
         // only if LVCF_TEXT is set and cchTextMax gives its size.
         LVCOLUMNW column{LVCF_TEXT};
         column.pszText = text;
         column.cchTextMax = 256;
         SendMessageW(list->Handle(), LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
         return std::wstring(text);
     }},
    {"list view caption and sub-item",
     [](TTestForm& form) {
         TListView* list = Put<TListView>(form);
         list->SetViewStyle(TViewStyle::Report);
         list->AddColumn("a", 95, TAlignment::LeftJustify);
         list->AddColumn("b", 95, TAlignment::LeftJustify);
         TListItem* item = list->AddItem();
         item->SetCaption(std::string(Text));
         item->AddSubItem(Text);
         std::wstring texts[2];
         // Sub-item 0 is the item's caption and 1 the first text added after it; the WPARAM of the
         // message selects item 0.
         for (int column = 0; column < 2; ++column) {
             wchar_t text[256] = L"";
             LVITEMW query{};
             query.iSubItem = column;
             query.pszText = text;
             query.cchTextMax = 256;
             SendMessageW(list->Handle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&query));
             texts[column] = text;
         }
         // Two equal texts are returned as one to be compared with Shown. Two different ones are
         // joined, which can never equal Shown and puts both into the failure message.
         return texts[0] == texts[1] ? texts[0] : texts[0] + L" / " + texts[1];
     }},
    {"tree node",
     [](TTestForm& form) {
         TCustomTreeView* tree = Put<TCustomTreeView>(form);
         TTreeNode* node = tree->AddChild(nullptr, Text);
         wchar_t text[256] = L"";
         TVITEMW query{};
         // TVIF_HANDLE tells the control that hItem names the node to be read.
         query.mask = TVIF_TEXT | TVIF_HANDLE;
         query.hItem = node->ItemId();
         query.pszText = text;
         query.cchTextMax = 256;
         SendMessageW(tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
         return std::wstring(text);
     }},
    {"status panel",
     [](TTestForm& form) {
         // Made without Put, since a status bar places itself along the bottom of its parent and
         // needs no bounds.
         auto* bar = new TStatusBar(&form);
         bar->SetParent(&form);
         bar->AddPanel()->SetText(std::string(Text));
         wchar_t text[256] = L"";
         SendMessageW(bar->Handle(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
         return std::wstring(text);
     }},
    {"menu item",
     [](TTestForm& form) {
         auto* menu = new TMainMenu(&form);
         auto* item = new TMenuItem(&form);
         item->SetCaption(Text);
         menu->Items()->Add(item);
         form.SetMenu(menu);
         wchar_t text[256] = L"";
         // The item was added at the top level, so it is entry 0 of the bar itself, not of a
         // submenu.
         GetMenuStringW(GetMenu(form.Handle()), 0, text, 256, MF_BYPOSITION);
         return std::wstring(text);
     }},
    {"hint",
     [](TTestForm& form) {
         TButton* button = Put<TButton>(form);
         button->SetHint(Text);
         button->SetShowHint(true);
         wchar_t text[256] = L"";
         TTTOOLINFOW tool{};
         // The size of the structure without its last, reserved member. Common controls before
         // version 6 reject the larger size, and then no text would come back.
         tool.cbSize = TTTOOLINFOW_V2_SIZE;
         // A tooltip finds a tool by the pair of hwnd and uId. Both must match what the hint
         // window registered: the form's handle, and the button's handle as the id.
         tool.hwnd = form.Handle();
         tool.uId = reinterpret_cast<UINT_PTR>(button->Handle());
         tool.lpszText = text;
         // The WPARAM is the size of the buffer in characters.
         SendMessageW(Application->Hints().Handle(), TTM_GETTEXTW, 256,
                      reinterpret_cast<LPARAM>(&tool));
         return std::wstring(text);
     }},
};
} // namespace

TEST(WideTexts, EveryKindOfControlShowsTheProgramsTextsExactly) {
    for (const TextCase& c : textCases) {
        // A new form for each case keeps one control's window, menu or caption from affecting the
        // next.
        TTestForm form;
        form.Show();
        EXPECT_EQ(c.showAndRead(form), Shown) << c.kind << " in code page " << GetACP();
        // The text comes back as it went in.
        EXPECT_EQ(WideToText(Shown), Text);
    }
}

TEST(WideTexts, WindowsAreWideWindows) {
    TTestForm form;
    TEdit* edit = Put<TEdit>(form);
    TListView* list = Put<TListView>(form);
    form.Show();
    // For a window whose procedure is ANSI, Windows converts texts in messages through the
    // system's code page, which would lose characters on the way.
    for (HWND window : {form.Handle(), edit->Handle(), list->Handle()})
        EXPECT_TRUE(IsWindowUnicode(window));
}

TEST(WideTexts, ACaptionShiftJisLacksIsShownExactlyAndReadWithQuestionMarks) {
    TTestForm form;
    form.Show();
    // The wide string picks the overload that takes the text as it is. Shift-JIS has no code for
    // the accented A, so only the narrow Text() may put a question mark in its place.
    form.SetCaption(std::wstring(L"\u00c1rger.jpg"));
    EXPECT_EQ(WindowTextOf(form.Handle()), L"\u00c1rger.jpg");
    EXPECT_EQ(form.WideText(), L"\u00c1rger.jpg");
    EXPECT_EQ(form.Text(), "?rger.jpg");
}

TEST(WideTexts, ACaptionShiftJisLacksIsPaintedWithItsOwnCharacters) {
    TTestForm form;
    form.Show();
    form.SetCaption(std::wstring(L"Arger.jpg"));
    const std::vector<COLORREF> plain = PaintedCaption(form.Handle());
    form.SetCaption(std::wstring(L"\u00c1rger.jpg"));
    const std::vector<COLORREF> accented = PaintedCaption(form.Handle());
    // Painting the plain caption a second time is the control: if it differed from the first, the
    // bar would change for some other reason and the comparison with the accented one would prove
    // nothing. Hence the ASSERT before it.
    form.SetCaption(std::wstring(L"Arger.jpg"));
    ASSERT_EQ(PaintedCaption(form.Handle()), plain) << "the same caption paints alike";
    EXPECT_NE(accented, plain) << "the accented letter painted as a plain one";
}

TEST(WideTexts, AComboBoxItemShiftJisLacksIsShownExactlyAndReadWithQuestionMarks) {
    TTestForm form;
    TComboBox* combo = Put<TComboBox>(form);
    // An owner-drawn combo box keeps texts only if it has CBS_HASSTRINGS; without that style
    // CB_GETLBTEXT returns the item's data instead, so this also checks that the style is there.
    combo->SetStyle(TComboBoxStyle::OwnerDrawFixed);
    form.Show();
    combo->AddItem(std::wstring(L"\u00c1rger (D:)"), 'D');
    wchar_t text[64] = L"";
    SendMessageW(combo->Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"\u00c1rger (D:)");
    EXPECT_EQ(combo->Items(0), "?rger (D:)");
}

TEST(WideTexts, TextsTypedIntoAnEditComeBackAsTheProgramsTexts) {
    TTestForm form;
    TEdit* edit = Put<TEdit>(form);
    form.Show();
    // The text goes straight to the window, past the TEdit object, as typing would. Text() has to
    // ask the window, as a copy kept from SetText would miss it.
    SetWindowTextW(edit->Handle(), Shown);
    EXPECT_EQ(edit->Text(), Text);
}

TEST(WideTexts, MessageBoxesShowTextAndCaptionExactly) {
    // Has to exist before MessageBox is called, since that call returns only when the box has been
    // closed.
    DialogAnswerer answer(IDOK, "ﾊﾞｰｼﾞｮﾝ情報");
    Application->MessageBox(Text, "ﾊﾞｰｼﾞｮﾝ情報", MB_OK);
    ASSERT_TRUE(answer.Wait()) << "no box captioned as asked";
    EXPECT_EQ(answer.WideText(), Shown);
}

TEST(WideTexts, TheRegistryStoresTheProgramsTextsAsTheirCharacters) {
    // Declared first and so destroyed last, after both TRegistry objects are gone.
    SavedRegistryKey saved;
    const std::string key = "Software\\Zelk\\Tessaline\\Tools\\ﾂｰﾙ";
    {
        // This object ends with its block, so the checks that follow see what reached the registry
        // and nothing the writer still holds.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(key, true));
        registry.WriteString("Name", Text);
    }
    HKEY opened = nullptr;
    // Opening the key by its wide name shows that the key's name, too, was stored as its
    // characters and not as converted bytes.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zelk\\Tessaline\\Tools\\ﾂｰﾙ", 0,
                            KEY_READ, &opened),
              ERROR_SUCCESS);
    wchar_t stored[256] = L"";
    // Counted in bytes, not characters: 512 on the way in, and the stored size on the way out.
    DWORD size = sizeof stored;
    DWORD type = REG_NONE;
    EXPECT_EQ(
        RegQueryValueExW(opened, L"Name", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size),
        ERROR_SUCCESS);
    RegCloseKey(opened);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(stored), Shown);

    TRegistry registry;
    // Opens the parent, so that the Japanese key name is first listed and then used as a relative
    // name.
    ASSERT_TRUE(registry.OpenKey("Software\\Zelk\\Tessaline\\Tools", false));
    EXPECT_EQ(registry.GetKeyNames(), std::vector<std::string>{"ﾂｰﾙ"});
    ASSERT_TRUE(registry.OpenKey("ﾂｰﾙ", false));
    EXPECT_EQ(registry.ReadString("Name"), Text);
}
