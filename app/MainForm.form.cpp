// The main window's description: its controls, their places and settings,
// captions and handlers.
#include "MainForm.h"

// Makes an item with the form as its owner and appends it to parent, so the order of the calls is
// the order in the menu. Submenu heads and separator lines are made without a handler.
TMenuItem* TMainWindow::NewMenuItem(TMenuItem* parent, const char* name, const char* caption,
                                    TNotifyEvent onClick) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    parent->Add(item);
    return item;
}

// Builds on NewMenuItem and adds what makes the item one of several choices. The group and the
// radio kind are set before the check mark, so that the mark goes to an item that already belongs
// to its group. Group numbers are used again in other submenus: display style and sort field both
// have 1.
TMenuItem* TMainWindow::NewRadioItem(TMenuItem* parent, const char* name, const char* caption,
                                     int group, bool checked, TNotifyEvent onClick) {
    TMenuItem* item = NewMenuItem(parent, name, caption, std::move(onClick));
    item->SetGroupIndex(group);
    item->SetRadioItem(true);
    item->SetChecked(checked);
    return item;
}

// Makes a 24 by 24 button on the tool row of Panel1, which must exist by then; only the left edge
// varies. Steps of 24 put buttons side by side, as 320 and 344; a step of 30 leaves a gap of 6
// between sets, as from 344 to 374.
TSpeedButton* TMainWindow::NewSpeedButton(const char* name, int left, const char* hint,
                                          const char* glyph, int group, bool allowAllUp,
                                          TNotifyEvent onClick) {
    auto* button = new TSpeedButton(this);
    button->SetName(name);
    button->SetBounds(left, 4, 24, 24);
    button->SetHint(hint);
    button->SetShowHint(true);
    button->SetGlyph(glyph);
    button->SetGroupIndex(group);
    button->SetAllowAllUp(allowAllUp);
    button->OnClick = std::move(onClick);
    button->SetParent(Panel1);
    return button;
}

// The bounds are edges, not a size: {158, 28, 632, 416} makes a panel 474 wide and 388 high.
TPanel* TMainWindow::NewPanel(const char* name, TControl* parent, TRect bounds, TAlign align) {
    auto* panel = new TPanel(this);
    panel->SetName(name);
    panel->SetBevelOuter(TBevelCut::None);
    panel->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    panel->SetAlign(align);
    panel->SetParent(parent);
    return panel;
}

// Runs from the constructor through LoadForm, before the drive, the filter list, the tools and the
// thumbnail setting are put in, as those steps use the controls made here. The order inside counts
// too: a control must be made before another takes it as parent, image list or menu.
void TMainWindow::DescribeForm() {
    SetName("MainWindow");
    SetCaption("Tessaline");
    SetBounds(0, 0, 640, 480);
    SetPosition(TPosition::ScreenCenter);
    Font().SetName("ＭＳ Ｐゴシック");
    Font().SetCharset(SHIFTJIS_CHARSET);
    // As in a Windows LOGFONT, a negative height asks for the height of the characters, 12, and
    // not for that of the whole line cell.
    Font().SetHeight(-12);
    OnResize = Bind(this, &TMainWindow::FormResize);

    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    // The list takes its large images from here, so this is the room a thumbnail has in the icon
    // view.
    ImageList1->SetSize(96, 96);

    // BuildFilterList loads one plug-in after another into Spi1 and frees the last at its end.
    // CommandSpi is an object of its own, and both report waiting to the same handler.
    Spi1 = new TSpi(this);
    Spi1->SetName("Spi1");
    Spi1->OnWaiting = Bind(this, &TMainWindow::Spi1Waiting);
    CommandSpi = new TSpi(this);
    CommandSpi->SetName("CommandSpi");
    CommandSpi->OnWaiting = Bind(this, &TMainWindow::Spi1Waiting);

    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    TMenuItem* bar = MainMenu1->Items();
    mnuFile = NewMenuItem(bar, "mnuFile", "ﾌｧｲﾙ(&F)");
    mnuFile_del_reg = NewMenuItem(mnuFile, "mnuFile_del_reg", "ﾚｼﾞｽﾄﾘ情報の削除(&D)",
                                  Bind(this, &TMainWindow::mnuFile_del_regClick));
    mnuFile_separate = NewMenuItem(mnuFile, "mnuFile_separate", "-");
    mnuFile_exit = NewMenuItem(mnuFile, "mnuFile_exit", "終了(&X)",
                               Bind(this, &TMainWindow::mnuFile_exitClick));
    mnuView = NewMenuItem(bar, "mnuView", "表示(&V)");
    // The reading, cancel, style and sort items share their handlers with the speed buttons below,
    // so a command does the same from either place. A handler that changes a choice has to set
    // both marks, as mnuView_style_iconClick does.
    mnuView_read = NewMenuItem(mnuView, "mnuView_read", "読込み(&R)",
                               Bind(this, &TMainWindow::mnuView_readClick));
    mnuView_read->SetShortCut(VK_F5);
    mnuView_cancel = NewMenuItem(mnuView, "mnuView_cancel", "中止(&C)",
                                 Bind(this, &TMainWindow::mnuView_cancelClick));
    mnuView_style = NewMenuItem(mnuView, "mnuView_style", "表示形式(&S)");
    mnuView_style_icon = NewRadioItem(mnuView_style, "mnuView_style_icon", "サムネイル(&S)", 1,
                                      true, Bind(this, &TMainWindow::mnuView_style_iconClick));
    mnuView_style_report =
        NewRadioItem(mnuView_style, "mnuView_style_report", "画像情報一覧(&I)", 1, false,
                     Bind(this, &TMainWindow::mnuView_style_reportClick));
    mnuView_sort = NewMenuItem(mnuView, "mnuView_sort", "並び替え(&S)");
    mnuView_sort_name = NewRadioItem(mnuView_sort, "mnuView_sort_name", "名前順(&N)", 1, true,
                                     Bind(this, &TMainWindow::mnuView_sort_nameClick));
    mnuView_sort_type = NewRadioItem(mnuView_sort, "mnuView_sort_type", "種類順(&T)", 1, false,
                                     Bind(this, &TMainWindow::mnuView_sort_typeClick));
    mnuView_sort_size = NewRadioItem(mnuView_sort, "mnuView_sort_size", "サイズ順(&S)", 1, false,
                                     Bind(this, &TMainWindow::mnuView_sort_sizeClick));
    mnuView_sort_date = NewRadioItem(mnuView_sort, "mnuView_sort_date", "日時順(&D)", 1, false,
                                     Bind(this, &TMainWindow::mnuView_sort_dateClick));
    mnuView_sort_separater1 = NewMenuItem(mnuView_sort, "mnuView_sort_separater1", "-");
    // The group numbers go 1 for the sort field, 2 for this line and 3 for the direction. Field
    // and direction are thus separate choices: picking descending leaves the field's mark alone.
    mnuView_sort_separater1->SetGroupIndex(2);
    mnuView_sort_up = NewRadioItem(mnuView_sort, "mnuView_sort_up", "昇順(&U)", 3, true,
                                   Bind(this, &TMainWindow::mnuView_sort_upClick));
    mnuView_sort_down = NewRadioItem(mnuView_sort, "mnuView_sort_down", "降順(&D)", 3, false,
                                     Bind(this, &TMainWindow::mnuView_sort_downClick));
    mnuOption = NewMenuItem(bar, "mnuOption", "ｵﾌﾟｼｮﾝ(&O)");
    mnuOption_tools = NewMenuItem(mnuOption, "mnuOption_tools", "外部ﾂｰﾙの設定(&T)",
                                  Bind(this, &TMainWindow::mnuOption_toolsClick));
    mnuOption_separate = NewMenuItem(mnuOption, "mnuOption_separate", "-");
    mnuOption_cache = NewMenuItem(mnuOption, "mnuOption_cache", "ｻﾑﾈｲﾙをﾃﾞｨｽｸに保存(&C)",
                                  Bind(this, &TMainWindow::mnuOption_cacheClick));
    // Holds only until ApplyThumbnailStoreSetting, at the end of the constructor, puts the stored
    // setting here. It agrees with what StoreWanted answers when nothing is stored.
    mnuOption_cache->SetChecked(true);
    mnuOption_cache_empty = NewMenuItem(mnuOption, "mnuOption_cache_empty",
                                        "ｻﾑﾈｲﾙ ｷｬｯｼｭを空にする(&E)",
                                        Bind(this, &TMainWindow::mnuOption_cache_emptyClick));
    mnuHelp = NewMenuItem(bar, "mnuHelp", "ﾍﾙﾌﾟ(&H)");
    mnuHelp_about = NewMenuItem(mnuHelp, "mnuHelp_about", "ﾊﾞｰｼﾞｮﾝ情報(&A)",
                                Bind(this, &TMainWindow::mnuHelp_aboutClick));
    SetMenu(MainMenu1);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    // ListView1MouseUp opens the menu itself, and only when files are selected and sbRead is not
    // down. Opening by itself, the menu would pass those tests by.
    PopupMenu1->SetAutoPopup(false);
    // The constructor counts the items of this menu into FixedPopupCount right after the
    // description and before RefreshTools. An item added here is therefore counted with the fixed
    // ones, the separator included: four in all.
    popMnu_view = NewMenuItem(PopupMenu1->Items(), "popMnu_view", "ﾋﾞｭｰｱ表示",
                              Bind(this, &TMainWindow::popMnu_viewClick));
    popMnu_imagecopy = NewMenuItem(PopupMenu1->Items(), "popMnu_imagecopy", "画像ｺﾋﾟｰ",
                                   Bind(this, &TMainWindow::popMnu_imagecopyClick));
    popMnu_delete = NewMenuItem(PopupMenu1->Items(), "popMnu_delete", "ﾌｧｲﾙ削除",
                                Bind(this, &TMainWindow::popMnu_deleteClick));
    popMnu_separate = NewMenuItem(PopupMenu1->Items(), "popMnu_separate", "-");
    // The list's own keys give these; the menu shows them.
    popMnu_view->SetShortCut(VK_RETURN);
    popMnu_imagecopy->SetShortCut(ShortCut('C', ssCtrl));
    popMnu_delete->SetShortCut(VK_DELETE);

    Panel1 = NewPanel("Panel1", this, TRect{0, 0, 632, 28}, TAlign::Top);
    Bevel1 = new TBevel(this);
    Bevel1->SetName("Bevel1");
    // The width is only a start; FormResize sets it to the form's.
    Bevel1->SetBounds(0, 0, 700, 2);
    Bevel1->SetParent(Panel1);
    DriveComboEx1 = new TDriveComboEx(this);
    DriveComboEx1->SetName("DriveComboEx1");
    DriveComboEx1->SetBounds(0, 4, 155, 22);
    DriveComboEx1->OnChange = Bind(this, &TMainWindow::DriveComboEx1Change);
    DriveComboEx1->SetParent(Panel1);
    ComboBox1 = new TComboBox(this);
    ComboBox1->SetName("ComboBox1");
    // The tool row follows the panes below: the drive list is as wide as the tree's panel, 155,
    // and this list starts at 158 like Panel3. It ends at 313, short of the first button at 320.
    ComboBox1->SetBounds(158, 5, 155, 20);
    // Entries take their place by text, not by the order they were added, so an entry is known by
    // the object added with it and not by its index. BuildFilterList has to insert the entry for
    // all types at the end explicitly for the same reason.
    ComboBox1->SetSorted(true);
    ComboBox1->SetItemHeight(12);
    ComboBox1->SetParent(Panel1);

    // Alone in its group and allowed to be up, the button can stay down and come up again. Its
    // state is read elsewhere: ListView1MouseUp shows no menu while it is down.
    sbRead = NewSpeedButton("sbRead", 320, "読込み", "GLYPH_READ", 10, true,
                            Bind(this, &TMainWindow::mnuView_readClick));
    sbStop = NewSpeedButton("sbStop", 344, "中止", "GLYPH_STOP", 0, false,
                            Bind(this, &TMainWindow::mnuView_cancelClick));
    sbIcon = NewSpeedButton("sbIcon", 374, "サムネイル表示", "GLYPH_ICON", 1, false,
                            Bind(this, &TMainWindow::mnuView_style_iconClick));
    sbReport = NewSpeedButton("sbReport", 398, "画像情報一覧", "GLYPH_REPORT", 1, false,
                              Bind(this, &TMainWindow::mnuView_style_reportClick));
    // The four sort buttons may all be up, unlike the style pair before them and the direction
    // pair after them, where one is to stay down.
    sbSortByName = NewSpeedButton("sbSortByName", 428, "名前でｿｰﾄ", "GLYPH_SORTNAME", 2, true,
                                  Bind(this, &TMainWindow::mnuView_sort_nameClick));
    sbSortByType = NewSpeedButton("sbSortByType", 452, "種類でｿｰﾄ", "GLYPH_SORTTYPE", 2, true,
                                  Bind(this, &TMainWindow::mnuView_sort_typeClick));
    sbSortBySize = NewSpeedButton("sbSortBySize", 476, "ｻｲｽﾞでｿｰﾄ", "GLYPH_SORTSIZE", 2, true,
                                  Bind(this, &TMainWindow::mnuView_sort_sizeClick));
    sbSortByDate = NewSpeedButton("sbSortByDate", 500, "日時でｿｰﾄ", "GLYPH_SORTDATE", 2, true,
                                  Bind(this, &TMainWindow::mnuView_sort_dateClick));
    sbUpSort = NewSpeedButton("sbUpSort", 530, "昇順", "GLYPH_SORTUP", 3, false,
                              Bind(this, &TMainWindow::mnuView_sort_upClick));
    sbDownSort = NewSpeedButton("sbDownSort", 554, "降順", "GLYPH_SORTDOWN", 3, false,
                                Bind(this, &TMainWindow::mnuView_sort_downClick));
    // NewSpeedButton takes no starting state, so it is set here, to agree with the items checked
    // in the menu: thumbnails and ascending.
    sbIcon->SetDown(true);
    sbUpSort->SetDown(true);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName("StatusBar1");
    StatusBar1->SetBounds(0, 416, 632, 18);
    StatusBar1->SetParent(this);
    // The places are fixed by index: ListView1Change writes name, type, size, date and picture
    // size to panels 0 to 4. A panel put in between would shift those texts, so a new one belongs
    // at the end unless that method changes too.
    const struct {
        int width;
        TAlignment alignment;
    } panels[] = {{100, TAlignment::LeftJustify}, {100, TAlignment::LeftJustify},
                  {80, TAlignment::RightJustify}, {100, TAlignment::RightJustify},
                  {70, TAlignment::RightJustify}, {50, TAlignment::LeftJustify}};
    for (const auto& p : panels) {
        TStatusPanel* panel = StatusBar1->AddPanel();
        panel->SetWidth(p.width);
        panel->SetAlignment(p.alignment);
    }

    Panel2 = NewPanel("Panel2", this, TRect{0, 28, 155, 416}, TAlign::Left);
    FolderTree1 = new TFolderTree(this);
    FolderTree1->SetName("FolderTree1");
    FolderTree1->SetAlign(TAlign::Client);
    // The folder stays marked while the list has the focus; the names of the listed files are
    // built from this selection in FolderPrefix.
    FolderTree1->SetHideSelection(false);
    FolderTree1->SetIndent(19);
    FolderTree1->SetTabStop(true);
    // Replaced in the constructor by the drive that DriveComboEx1 took.
    FolderTree1->SetDrive('D');
    FolderTree1->OnChanging = Bind(this, &TMainWindow::FolderTree1Changing);
    FolderTree1->OnChange = Bind(this, &TMainWindow::FolderTree1Change);
    FolderTree1->SetParent(Panel2);

    Splitter1 = new TSplitter(this);
    Splitter1->SetName("Splitter1");
    // Fills the gap between the tree's panel, which ends at 155, and Panel3, which starts at 158.
    Splitter1->SetBounds(155, 28, 3, 388);
    Splitter1->SetParent(this);

    Panel3 = NewPanel("Panel3", this, TRect{158, 28, 632, 416}, TAlign::Client);
    ListView1 = new TListView(this);
    ListView1->SetName("ListView1");
    ListView1->SetAlign(TAlign::Client);
    // A row's caption is the file's name, and paths for deleting and dragging are made from it.
    // Edited in place, it would no longer name the file on disk.
    ListView1->SetReadOnly(true);
    // The commands on files expect this: GetSelectedPaths gathers every selected row.
    ListView1->SetMultiSelect(true);
    ListView1->SetRowSelect(true);
    ListView1->SetLargeImages(ImageList1);
    ListView1->SetPopupMenu(PopupMenu1);
    ListView1->SetViewStyle(TViewStyle::Report);
    ListView1->OnChange = Bind(this, &TMainWindow::ListView1Change);
    ListView1->OnMouseUp = Bind(this, &TMainWindow::ListView1MouseUp);
    ListView1->OnDblClick = Bind(this, &TMainWindow::ListView1DblClick);
    ListView1->OnKeyUp = Bind(this, &TMainWindow::ListView1KeyUp);
    ListView1->OnKeyDown = Bind(this, &TMainWindow::ListView1KeyDown);
    ListView1->OnContextPopup = Bind(this, &TMainWindow::ListView1ContextPopup);
    ListView1->OnColumnClick = Bind(this, &TMainWindow::ListView1ColumnClick);
    ListView1->OnBeginDrag = Bind(this, &TMainWindow::ListView1BeginDrag);
    // The first column is a row's caption and column n after it is SubItem(n - 1), so the size in
    // column 2 is SubItem(1). ListView1Change reads the texts by these numbers, so columns cannot
    // be moved without it.
    ListView1->AddColumn("ﾌｧｲﾙ名", 95, TAlignment::LeftJustify);
    ListView1->AddColumn("ﾌｧｲﾙの種類", 95, TAlignment::LeftJustify);
    ListView1->AddColumn("ﾌｧｲﾙｻｲｽﾞ", 66, TAlignment::RightJustify);
    ListView1->AddColumn("ﾌｧｲﾙ日時", 110, TAlignment::LeftJustify);
    ListView1->AddColumn("画像ｻｲｽﾞ", 70, TAlignment::RightJustify);
    ListView1->AddColumn("色数", 60, TAlignment::RightJustify);
    ListView1->SetParent(Panel3);
}
