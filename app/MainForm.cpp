#include "MainForm.h"
#include "FilterEntry.h"
#include "forms/Application.h"
#include "sysutils/FileSearch.h"
#include "sysutils/SysUtils.h"
#include "Toolfunc.h"
#include <algorithm>

const char* const VersionText = "1.30";

namespace {
const char* const CopyrightLine = "Copyright (C) 2026 Zelk";
const int PluginInfoSize = 128;
} // namespace

TMainWindow::TMainWindow(TComponent* owner) : TForm(owner) {
    LoadForm([this] { DescribeForm(); });
    // The tree shows the drive that the drive list took when it was made,
    // not the one the description names.
    FolderTree1->SetDrive(DriveComboEx1->Drive());
    BuildFilterList();
    FixedPopupCount = PopupMenu1->Items()->Count();
    Tools = new TToolList(this);
    Tools->OnChange = Bind(this, &TMainWindow::ToolsChange);
    RefreshTools(*Tools);
    ApplyThumbnailStoreSetting();
}

void TMainWindow::BuildFilterList() {
    TFileSearch search(L"*.SPI");
    // The plug-in host comes up while the windows are made, which the first
    // entry added has done, and the tree with them. Without it no plug-in can
    // be asked anything, which is said once.
    const bool hosted = !search.Found() || Spi1->StartHost();
    if (!hosted)
        Application->MessageBox(AnsiToWide("ﾌﾟﾗｸﾞｲﾝを読み込むﾌﾟﾛｸﾞﾗﾑ ") +
                                    TSpiHostProcess::ProgramPath() +
                                    AnsiToWide(" を起動できません。\nﾋﾞｯﾄﾏｯﾌﾟだけを表示します。"),
                                Application->Title(), MB_OK | MB_ICONERROR);
    pluginHolders_.push_back(std::make_unique<TStringList>());
    pluginHolders_.back()->Add("");
    ComboBox1->AddObject(BitmapEntry, pluginHolders_.back().get());
    for (; hosted && search.Found(); search.Next()) {
        // Libraries load by their ANSI names; a name without an exact one
        // could load another library.
        std::string plugin;
        if (!ExactAnsi(search.Name(), plugin))
            continue;
        Spi1->LoadSpi(plugin);
        char buffer[PluginInfoSize];
        auto answer = [&](int infono) {
            const int n = Spi1->GetPluginInfo(infono, buffer, PluginInfoSize);
            return std::string(buffer, static_cast<size_t>(std::clamp(n, 0, PluginInfoSize)));
        };
        if (answer(0) != "00IN")
            continue;
        const std::string filter = answer(2);
        // One that faults there is refused as a file that does not load is.
        if (Spi1->LastFault() != TSpiFault::None) {
            TSpi::ReportNotLoaded("GetPluginInfo");
            continue;
        }
        pluginHolders_.push_back(std::make_unique<TStringList>());
        pluginHolders_.back()->Add(plugin);
        ComboBox1->AddObject(filter, pluginHolders_.back().get());
    }
    // The last plug-in goes, and the host started for the search with it.
    Spi1->FreeSpi();
    // Last whatever the texts before it, which the list sorts.
    pluginHolders_.push_back(std::make_unique<TStringList>());
    allTypesHolder_ = pluginHolders_.back().get();
    allTypesHolder_->Add("");
    ComboBox1->SetItemIndex(ComboBox1->InsertObject(-1, AllTypesEntry, allTypesHolder_));
}

bool TMainWindow::IsAllTypesEntry(int entry) {
    return ComboBox1->Objects(entry) == allTypesHolder_;
}

void TMainWindow::FormResize(TObject*) {
    Bevel1->SetWidth(Width());
    ReflowThumbnails();
}

// Switching styles makes the list lay its thumbnails out anew.
void TMainWindow::ReflowThumbnails() {
    if (mnuView_style_icon->Checked()) {
        ListView1->SetViewStyle(TViewStyle::List);
        ListView1->SetViewStyle(TViewStyle::Icon);
    }
}

void TMainWindow::mnuFile_exitClick(TObject*) {
    Close();
}

void TMainWindow::mnuHelp_aboutClick(TObject*) {
    Application->MessageBox(std::string("Tessaline Ver ") + VersionText + "\n" + CopyrightLine,
                            "ﾊﾞｰｼﾞｮﾝ情報", MB_OK);
}

// The selected folder with the backslash a file name needs after it; empty
// when no folder is selected.
std::wstring TMainWindow::FolderPrefix() {
    const std::wstring folder = FolderTree1->GetFolderPath();
    return folder.size() > 3 ? folder + L"\\" : folder;
}

void TMainWindow::ClearList(int thumbnailsToCome) {
    WatchShownFolder();
    ListView1->ClearItems();
    ImageList1->Clear(thumbnailsToCome);
    for (int i = 0; i < StatusBar1->PanelCount(); ++i)
        StatusBar1->Panels(i)->SetText("");
}

void TMainWindow::ListView1Change(TObject*, TListItem* item, TItemChange) {
    if (!item)
        return;
    StatusBar1->Panels(0)->SetText(item->WideCaption());
    StatusBar1->Panels(1)->SetText(item->SubItem(0));
    StatusBar1->Panels(2)->SetText(item->SubItem(1) + "Byte");
    StatusBar1->Panels(3)->SetText(item->SubItem(2));
    StatusBar1->Panels(4)->SetText(item->SubItem(3));
}

void TMainWindow::ListView1MouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (ListView1->SelCount() == 0 || button != TMouseButton::Right || sbRead->Down())
        return;
    const TPoint point = ListView1->ClientToScreen(TPoint{x, y});
    PopupMenu1->Popup(point.X, point.Y);
}

int TMainWindow::GetSelectedPaths(std::vector<std::wstring>& paths) {
    const std::wstring prefix = FolderPrefix();
    if (prefix.empty())
        return 0;
    int total = 0;
    for (int i = 0; i < ListView1->ItemCount(); ++i) {
        TListItem* item = ListView1->Items(i);
        if (item->Selected()) {
            paths.push_back(prefix + item->WideCaption());
            total += static_cast<int>(paths.back().size()) + 1;
        }
    }
    return total;
}

void TMainWindow::mnuView_style_iconClick(TObject*) {
    ListView1->SetViewStyle(TViewStyle::Icon);
    mnuView_style_icon->SetChecked(true);
    sbIcon->SetDown(true);
}

void TMainWindow::mnuView_style_reportClick(TObject*) {
    ListView1->SetViewStyle(TViewStyle::Report);
    mnuView_style_report->SetChecked(true);
    sbReport->SetDown(true);
}
