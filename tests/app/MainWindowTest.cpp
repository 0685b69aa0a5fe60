/*
 * Checks a freshly shown main window against fixed expectations: its geometry, menus, toolbar,
 * list, status bar, tree and about box. The fixture builds a new window for each test, shows it
 * and pumps messages before the body measures anything. For the menus, the Win32 handles are read
 * into nested values, so that one comparison covers a whole menu tree and a failure prints it in
 * readable form. The remaining tests mix the components' own properties with direct Win32 queries,
 * which shows that both agree.
 */
#include "DialogAnswerer.h"
#include "MainForm.h"
#include "SavedRegistryKey.h"
#include "MessagePump.h"
#include "WindowBounds.h"
#include "sysutils/SysUtils.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// One menu entry with its submenu nested in items. A separator has the caption "-", and an entry
// without a submenu has no items, so the two sides of a comparison must use the same conventions.
struct MenuLine {
    std::string caption;
    bool checked;
    bool radio;
    std::vector<MenuLine> items;
    // Comparing items calls this operator again for the children, position by position, so an
    // entry that moved counts as a difference.
    bool operator==(const MenuLine& o) const {
        return caption == o.caption && checked == o.checked && radio == o.radio && items == o.items;
    }
};

// Goes through the menu by position and calls itself for each submenu. For an invalid handle
// GetMenuItemCount gives -1, the loop does not run and the result is empty.
std::vector<MenuLine> Read(HMENU menu) {
    std::vector<MenuLine> lines;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t caption[80] = L"";
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = caption;
        // The size counts characters, not bytes, and the call overwrites it with the length of the
        // text. It therefore has to be set again for each entry, which the fresh structure in each
        // pass ensures.
        info.cch = 80;
        // TRUE makes i a position rather than a command identifier, so separators and submenus are
        // reached too.
        GetMenuItemInfoW(menu, i, TRUE, &info);
        // The radio flag only tells the kind of mark and the checked state is separate, so an
        // entry can be radio and unchecked, as the image list entry of the view menu is.
        lines.push_back({(info.fType & MFT_SEPARATOR) ? "-" : WideToText(caption),
                         (info.fState & MFS_CHECKED) != 0, (info.fType & MFT_RADIOCHECK) != 0,
                         info.hSubMenu ? Read(info.hSubMenu) : std::vector<MenuLine>{}});
    }
    return lines;
}

// GoogleTest finds this function through the namespace of MenuLine and uses it to print both trees
// when a comparison fails.
void PrintTo(const MenuLine& line, std::ostream* out) {
    *out << line.caption << (line.checked ? " (checked)" : "") << (line.radio ? " (radio)" : "");
    if (!line.items.empty()) {
        *out << " {";
        for (const MenuLine& item : line.items) {
            PrintTo(item, out);
            *out << "; ";
        }
        *out << "}";
    }
}

// The registry member stands before the window, so it is constructed first and destroyed last, and
// the window's whole life falls between the two.
struct MainWindowFixture : testing::Test {
    SavedRegistryKey registry;
    TMainWindow window{nullptr};
    MainWindowFixture() {
        window.Show();
        PumpFor(50);
    }
};
} // namespace

TEST_F(MainWindowFixture, WindowIsCentredAndCaptioned) {
    RECT r;
    GetWindowRect(window.Handle(), &r);
    EXPECT_EQ(TRect::From(r).Width(), 640);
    EXPECT_EQ(TRect::From(r).Height(), 480);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 640) / 2);
    // On a screen 1080 pixels high this gives (1080 - 480) / 2 = 300. The measure is the whole
    // primary screen, including the taskbar.
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 480) / 2);
    EXPECT_EQ(WindowText(window.Handle()), "Tessaline");
    LOGFONTW font{};
    GetObjectW(window.Font().Handle(), sizeof font, &font);
    EXPECT_EQ(font.lfFaceName, TextToWide("ＭＳ Ｐゴシック"));
    // A negative height asks for the character height without internal leading; 12 pixels are 9
    // points at 96 dpi.
    EXPECT_EQ(font.lfHeight, -12);
}

TEST_F(MainWindowFixture, PanesFillTheClientArea) {
    const int w = window.ClientWidth(), h = window.ClientHeight();
    EXPECT_EQ(BoundsInParent(*window.Panel1), (TRect{0, 0, w, 28}));
    EXPECT_EQ(BoundsInParent(*window.StatusBar1), (TRect{0, h - 18, w, h}));
    // The panes leave no gap: with a client height of 420 this one reaches from 28 to 402, where
    // the status bar begins, and the splitter takes the three columns from 155 to 158.
    EXPECT_EQ(BoundsInParent(*window.Panel2), (TRect{0, 28, 155, h - 18}));
    EXPECT_EQ(BoundsInParent(*window.Splitter1), (TRect{155, 28, 158, h - 18}));
    EXPECT_EQ(BoundsInParent(*window.Panel3), (TRect{158, 28, w, h - 18}));
    EXPECT_EQ(BoundsInParent(*window.DriveComboEx1).Left, 0);
    EXPECT_EQ(BoundsInParent(*window.DriveComboEx1).Top, 4);
    EXPECT_EQ(BoundsInParent(*window.ComboBox1).Left, 158);
    // This is the outer width of the window, not the client width w used above.
    EXPECT_EQ(window.Bevel1->Width(), 640);
}

TEST_F(MainWindowFixture, MenusReadAsDesigned) {
    using L = MenuLine;
    // Win32 keeps the shortcut text in the caption after a tab. The sort submenu holds two
    // independent radio sets, the key and the direction, and each starts with one entry checked.
    const std::vector<MenuLine> expected = {
        {"ﾌｧｲﾙ(&F)",
         false,
         false,
         {{"ﾚｼﾞｽﾄﾘ情報の削除(&D)", false, false, {}},
          {"-", false, false, {}},
          {"終了(&X)", false, false, {}}}},
        {"表示(&V)",
         false,
         false,
         {L{"読込み(&R)\tF5", false, false, {}}, L{"中止(&C)", false, false, {}},
          L{"表示形式(&S)",
            false,
            false,
            {{"サムネイル(&S)", true, true, {}}, {"画像情報一覧(&I)", false, true, {}}}},
          L{"並び替え(&S)",
            false,
            false,
            {{"名前順(&N)", true, true, {}},
             {"種類順(&T)", false, true, {}},
             {"サイズ順(&S)", false, true, {}},
             {"日時順(&D)", false, true, {}},
             {"-", false, false, {}},
             {"昇順(&U)", true, true, {}},
             {"降順(&D)", false, true, {}}}}}},
        {"ｵﾌﾟｼｮﾝ(&O)",
         false,
         false,
         {{"外部ﾂｰﾙの設定(&T)", false, false, {}},
          {"-", false, false, {}},
          {"ｻﾑﾈｲﾙをﾃﾞｨｽｸに保存(&C)", true, false, {}},
          {"ｻﾑﾈｲﾙ ｷｬｯｼｭを空にする(&E)", false, false, {}}}},
        {"ﾍﾙﾌﾟ(&H)", false, false, {{"ﾊﾞｰｼﾞｮﾝ情報(&A)", false, false, {}}}},
    };
    EXPECT_EQ(Read(GetMenu(window.Handle())), expected);
    EXPECT_EQ(Read(window.PopupMenu1->Handle()),
              (std::vector<MenuLine>{{"ﾋﾞｭｰｱ表示\tEnter", false, false, {}},
                                     {"画像ｺﾋﾟｰ\tCtrl+C", false, false, {}},
                                     {"ﾌｧｲﾙ削除\tDel", false, false, {}},
                                     {"-", false, false, {}}}));
    EXPECT_FALSE(window.PopupMenu1->AutoPopup());
}

// No sort button starts pressed, although the menu already marks sorting by name; group 2 lets all
// its buttons be up.
TEST_F(MainWindowFixture, ToolbarButtonsStandInTheirGroups) {
    const struct {
        TSpeedButton* button;
        int left;
        const char* hint;
        int group;
        bool allowAllUp;
        bool down;
    } buttons[] = {
        {window.sbRead, 320, "読込み", 10, true, false},
        {window.sbStop, 344, "中止", 0, false, false},
        {window.sbIcon, 374, "サムネイル表示", 1, false, true},
        {window.sbReport, 398, "画像情報一覧", 1, false, false},
        {window.sbSortByName, 428, "名前でｿｰﾄ", 2, true, false},
        {window.sbSortByType, 452, "種類でｿｰﾄ", 2, true, false},
        {window.sbSortBySize, 476, "ｻｲｽﾞでｿｰﾄ", 2, true, false},
        {window.sbSortByDate, 500, "日時でｿｰﾄ", 2, true, false},
        {window.sbUpSort, 530, "昇順", 3, false, true},
        {window.sbDownSort, 554, "降順", 3, false, false},
    };
    for (const auto& b : buttons) {
        // Buttons of 24 pixels touch within a group and stand 6 apart between groups: the stop
        // button ends at 344 + 24 = 368 and the next starts at 374.
        EXPECT_EQ(BoundsInParent(*b.button), (TRect{b.left, 4, b.left + 24, 28})) << b.hint;
        EXPECT_EQ(b.button->Hint(), b.hint);
        EXPECT_TRUE(b.button->ShowHint());
        EXPECT_EQ(b.button->GroupIndex(), b.group) << b.hint;
        EXPECT_EQ(b.button->AllowAllUp(), b.allowAllUp) << b.hint;
        EXPECT_EQ(b.button->Down(), b.down) << b.hint;
    }
}

TEST_F(MainWindowFixture, ListStartsAsThumbnailsWithSixColumns) {
    HWND list = window.ListView1->Handle();
    // LVS_ICON is zero, so it can only be recognised by comparing the masked type bits.
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK, LVS_ICON);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & LVS_SINGLESEL);
    const struct {
        const char* caption;
        int width;
        int format;
    } columns[] = {{"ﾌｧｲﾙ名", 95, LVCFMT_LEFT},    {"ﾌｧｲﾙの種類", 95, LVCFMT_LEFT},
                   {"ﾌｧｲﾙｻｲｽﾞ", 66, LVCFMT_RIGHT}, {"ﾌｧｲﾙ日時", 110, LVCFMT_LEFT},
                   {"画像ｻｲｽﾞ", 70, LVCFMT_RIGHT}, {"色数", 60, LVCFMT_RIGHT}};
    for (int i = 0; i < 6; ++i) {
        wchar_t caption[40] = L"";
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT};
        column.pszText = caption;
        column.cchTextMax = 40;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_EQ(WideToText(caption), columns[i].caption);
        EXPECT_EQ(column.cx, columns[i].width);
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, columns[i].format);
    }
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0)),
              window.ImageList1->Handle());
    EXPECT_EQ(window.ImageList1->Width(), 96);
    EXPECT_EQ(window.ImageList1->Height(), 96);
}

TEST_F(MainWindowFixture, ResizeKeepsTheStyleAndTheBevelFollowsTheWidth) {
    window.SetWidth(700);
    EXPECT_EQ(window.Bevel1->Width(), 700);
    EXPECT_EQ(window.ListView1->ViewStyle(), TViewStyle::Icon);
    // The menu mark and the list's style are both set, so that they agree when the next resize
    // comes.
    window.mnuView_style_report->SetChecked(true);
    window.ListView1->SetViewStyle(TViewStyle::Report);
    window.SetWidth(720);
    EXPECT_EQ(window.ListView1->ViewStyle(), TViewStyle::Report);
}

TEST_F(MainWindowFixture, StatusBarHasSixPanels) {
    const int widths[] = {100, 100, 80, 100, 70, 50};
    // Stops the test here on a wrong count, before the loop asks for panels by index.
    ASSERT_EQ(window.StatusBar1->PanelCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(window.StatusBar1->Panels(i)->Width(), widths[i]);
        EXPECT_TRUE(window.StatusBar1->Panels(i)->Text().empty());
    }
    EXPECT_EQ(window.StatusBar1->Panels(2)->Alignment(), TAlignment::RightJustify);
    EXPECT_EQ(window.StatusBar1->Panels(5)->Alignment(), TAlignment::LeftJustify);
}

TEST_F(MainWindowFixture, TreeShowsTheDriveOfTheDriveList) {
    // The mask clears the bit that makes an ASCII letter small: 'c' is 0x63, and 0x63 & 0x5F is
    // 0x43, 'C'.
    EXPECT_EQ(window.FolderTree1->Drive(), window.DriveComboEx1->Drive() & 0x5F);
    TTreeNode* root = window.FolderTree1->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<const char*>(root->Data())[0], window.FolderTree1->Drive());
    EXPECT_EQ(window.FolderTree1->Selected(), nullptr);
    EXPECT_EQ(window.ListView1->ItemCount(), 0);
}

TEST_F(MainWindowFixture, AboutBoxShowsTheVersion) {
    // The answerer has to exist before the click, because a modal box keeps Click from returning
    // until someone answers it.
    DialogAnswerer answer(IDOK, "ﾊﾞｰｼﾞｮﾝ情報");
    window.mnuHelp_about->Click();
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(answer.Text(), "Tessaline Ver 1.30\nCopyright (C) 2026 Zelk");
}
