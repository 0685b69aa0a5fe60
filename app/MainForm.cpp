#include "MainForm.h"
#include "classes/FileStream.h"
#include "controls/UpdateBatch.h"
#include "FilterEntry.h"
#include "forms/Application.h"
#include "graphics/Bitmap.h"
#include "Shell.h"
#include "sysutils/Exceptions.h"
#include "sysutils/FileSearch.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <map>

const char* const VersionText = "1.30";

namespace {
const char* const CopyrightLine = "Copyright (C) 2026 Zelk";
const char* const BitmapEntry = "*.BMP";
const char* const AllTypesEntry = "全ての画像ﾌｧｲﾙ";
const int PluginInfoSize = 128;
const DWORD RowsShownEvery = 250; // milliseconds

// Thumbnails are placed with the x87 unit at its full 64-bit precision,
// whatever a plug-in left it at.
class TExtendedPrecision {
public:
    TExtendedPrecision() : saved_(_controlfp(0, 0)) { _controlfp(_PC_64, _MCW_PC); }
    TExtendedPrecision(const TExtendedPrecision&) = delete;
    TExtendedPrecision& operator=(const TExtendedPrecision&) = delete;
    ~TExtendedPrecision() { _controlfp(saved_, _MCW_PC); }

private:
    unsigned int saved_;
};

// The margin beside a picture scaled down to touch the cell on its longer side.
double ScaledMargin(int longSide, int cellLongSide, int shortSide, int cellShortSide) {
    const double ratio = static_cast<long double>(longSide) / cellLongSide;
    return (cellShortSide - static_cast<long double>(shortSide) / ratio) * 0.5L;
}

// The sort codes: the column compared, negative for descending order.
enum SortKey { ByName = 1, ByType = 2, BySize = 3, ByDate = 4 };

// The text an item shows in the column a sort code names.
const std::string& SortText(const TListItem& item, int sortCode) {
    const int column = std::abs(sortCode);
    return column == ByName ? item.Caption() : item.SubItem(column - 2);
}

int CompareByText(const TListItem& item1, const TListItem& item2, int sortCode) {
    const int order =
        lstrcmpA(SortText(item1, sortCode).c_str(), SortText(item2, sortCode).c_str());
    return sortCode < 0 ? -order : order;
}

// Sizes of 2 GiB and more are compared in full.
int CompareByNumber(const TListItem& item1, const TListItem& item2, int sortCode) {
    const long long number1 = std::atoll(SortText(item1, sortCode).c_str());
    const long long number2 = std::atoll(SortText(item2, sortCode).c_str());
    const int order = (number1 > number2) - (number1 < number2);
    return sortCode < 0 ? -order : order;
}

// The shell's type names of the files one listing shows. The shell names a
// file's type by its extension, so it is asked once for each, and only for
// files that are listed.
class TTypeNames {
public:
    const std::string& Of(const TFolderListing& listing, const ITEMIDLIST* item,
                          const std::string& path) {
        const std::string extension = EntryExtension(path);
        auto known = names_.find(extension);
        if (known != names_.end())
            return known->second;
        const TItemIdList full(ILCombine(listing.FolderList(), item),
                               TItemIdListDeleter{&listing.Allocator()});
        SHFILEINFOA type{};
        SHGetFileInfoA(reinterpret_cast<const char*>(full.get()), 0, &type, sizeof type,
                       SHGFI_TYPENAME | SHGFI_PIDL);
        return names_[extension] = type.szTypeName;
    }

private:
    std::map<std::string, std::string> names_;
};

// What a thumbnail shows for a file whose picture could not be read.
void DrawUnreadable(TBitmap& cell) {
    HDC dc = cell.Canvas().Handle();
    const int w = cell.Width(), h = cell.Height();
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 40, 40));
    HGDIOBJ previousPen = SelectObject(dc, pen);
    const int inset = w / 3;
    MoveToEx(dc, inset, inset - 8, nullptr);
    LineTo(dc, w - inset, h - inset - 8);
    MoveToEx(dc, w - inset, inset - 8, nullptr);
    LineTo(dc, inset, h - inset - 8);
    SelectObject(dc, previousPen);
    DeleteObject(pen);
    RECT caption{0, h - inset, w, h - 4};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(120, 0, 0));
    DrawTextA(dc, "読み込めません", -1, &caption, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

std::string TwoDigits(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}
} // namespace

TMainWindow::TMainWindow(TComponent* owner) : TForm(owner) {
    LoadForm([this] { DescribeForm(); });
    FolderTree1->SetDrive(DriveComboEx1->Drive());
    BuildFilterList();
}

void TMainWindow::BuildFilterList() {
    pluginHolders_.push_back(std::make_unique<TStringList>());
    TStringList* bitmaps = pluginHolders_.back().get();
    bitmaps->Add("");
    ComboBox1->AddObject(BitmapEntry, bitmaps);
    ComboBox1->AddObject(AllTypesEntry, bitmaps);
    bool found = false;
    for (TFileSearch search("*.SPI"); search.Found(); search.Next()) {
        found = true;
        Spi1->LoadSpi(search.Name());
        char buffer[PluginInfoSize];
        auto answer = [&](int infono) {
            const int n = Spi1->GetPluginInfo(infono, buffer, PluginInfoSize);
            return std::string(buffer, static_cast<size_t>(std::clamp(n, 0, PluginInfoSize)));
        };
        if (answer(0) != "00IN")
            continue;
        const std::string filter = answer(2);
        pluginHolders_.push_back(std::make_unique<TStringList>());
        pluginHolders_.back()->Add(search.Name());
        ComboBox1->AddObject(filter, pluginHolders_.back().get());
    }
    if (found)
        Spi1->FreeSpi();
    ComboBox1->SetItemIndex(ComboBox1->Count() - 1);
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

bool TMainWindow::LoadPicture(TSpi* spi, TBitmap* bitmap, TSpi::PictureInfo* info,
                              const std::string& path, const std::string& entryText) {
    if (entryText == BitmapEntry) {
        bitmap->LoadFromFile(path);
        ReadBmpInfo(info, path);
        return true;
    }
    const bool decoded = spi->GetBitmap(bitmap, path) == SPI_SUCCESS;
    std::string name = path;
    spi->GetPictureInfo(name.data(), 0, SPI_INPUT_FILE, info);
    return decoded;
}

// Takes the size and depth from the bitmap file's header as stored there.
void TMainWindow::ReadBmpInfo(TSpi::PictureInfo* info, const std::string& path) {
    TFileStream file(path, TFileMode::OpenRead);
    file.Seek(18, TSeekOrigin::Beginning);
    file.Read(&info->width, 4);
    file.Read(&info->height, 4);
    file.Seek(2, TSeekOrigin::Current);
    file.Read(&info->colorDepth, 2);
}

void TMainWindow::GetThumbnailRect(TRect& rect, TBitmap* bitmap) {
    const int cellWidth = ImageList1->Width();
    const int cellHeight = ImageList1->Height();
    const int w = bitmap->Width();
    const int h = bitmap->Height();
    const TExtendedPrecision precision;
    if (w <= cellWidth && h <= cellHeight) {
        rect.Left = (cellWidth - w) / 2;
        rect.Top = (cellHeight - h) / 2;
        rect.Right = rect.Left + w;
        rect.Bottom = rect.Top + h;
    } else if (w == h && w > cellWidth) {
        rect = TRect{0, 0, cellWidth, cellHeight};
    } else if (w > h && w > cellWidth) {
        const double margin = ScaledMargin(w, cellWidth, h, cellHeight);
        rect = TRect{0, static_cast<int>(margin), cellWidth,
                     static_cast<int>(cellHeight - static_cast<long double>(margin))};
    } else if (h > w && h > cellHeight) {
        const double margin = ScaledMargin(h, cellHeight, w, cellWidth);
        rect = TRect{static_cast<int>(margin), 0,
                     static_cast<int>(cellWidth - static_cast<long double>(margin)), cellHeight};
    }
}

std::string TMainWindow::FileDateText(DWORD lowDateTime, DWORD highDateTime) {
    const FILETIME utc{lowDateTime, highDateTime};
    FILETIME local;
    FileTimeToLocalFileTime(&utc, &local);
    unsigned year, month, day, hour, minute;
    WORD date = 0, time = 0;
    if (FileTimeToDosDateTime(&local, &date, &time)) {
        year = ((date >> 9) & 0x7F) + 1980;
        month = (date >> 5) & 0x0F;
        day = date & 0x1F;
        hour = (time >> 11) & 0x1F;
        minute = (time >> 5) & 0x3F;
    } else {
        // Outside the years a DOS date holds (1980 to 2107).
        SYSTEMTIME when{};
        FileTimeToSystemTime(&local, &when);
        year = when.wYear;
        month = when.wMonth;
        day = when.wDay;
        hour = when.wHour;
        minute = when.wMinute;
    }
    return IntToStr(year) + "/" + TwoDigits(month) + "/" + TwoDigits(day) + "  " + TwoDigits(hour) +
           ":" + TwoDigits(minute);
}

std::string TMainWindow::ColorCountText(const TSpi::PictureInfo& info) {
    const int depth = info.colorDepth;
    if (depth <= 2)
        return "2色";
    if (depth <= 4)
        return "16色";
    if (depth <= 8)
        return "256色";
    if (depth <= 16)
        return "65536色";
    return "1677万色";
}

std::string TMainWindow::SizeText(std::uint64_t size) {
    return IntToStr(static_cast<long long>(size));
}

std::string TMainWindow::PictureSizeText(int width, int height) {
    return IntToStr(width) + " * " + IntToStr(height);
}

// The selected folder with the backslash a file name needs after it; empty
// when no folder is selected.
std::string TMainWindow::FolderPrefix() {
    const std::string folder = FolderTree1->GetFolderPath();
    return folder.size() > 3 ? folder + "\\" : folder;
}

void TMainWindow::ClearList() {
    ListView1->ClearItems();
    ImageList1->Clear();
    for (int i = 0; i < StatusBar1->PanelCount(); ++i)
        StatusBar1->Panels(i)->SetText("");
}

void TMainWindow::FolderTree1Changing(TObject*, TTreeNode*, bool& allowChange) {
    allowChange = !Reading;
}

void TMainWindow::FolderTree1Change(TObject*, TTreeNode*) {
    if (Reading)
        return;
    Reading = true;
    DriveComboEx1->SetEnabled(false);
    sbRead->SetDown(true);
    // A new list is in listing order; the menu keeps the key it shows.
    for (TSpeedButton* key : {sbSortByName, sbSortByType, sbSortBySize, sbSortByDate})
        key->SetDown(false);
    ClearList();
    std::vector<std::string> unreadable;
    try {
        ScanSelectedEntries(unreadable);
    } catch (...) {
        EndScan();
        throw;
    }
    EndScan();
    if (!unreadable.empty()) {
        std::string text = "次のファイルは画像として読み込めませんでした。";
        const size_t shown = std::min<size_t>(unreadable.size(), 20);
        for (size_t i = 0; i < shown; ++i)
            text += "\n" + unreadable[i];
        if (unreadable.size() > shown)
            text += "\nほか " + IntToStr(static_cast<long long>(unreadable.size() - shown)) + " 件";
        Application->MessageBox(text, Application->Title(), MB_OK | MB_ICONERROR);
    }
}

void TMainWindow::ScanSelectedEntries(std::vector<std::string>& unreadable) {
    const int count = ComboBox1->Count();
    const int selected = ComboBox1->ItemIndex();
    auto scan = [&](int entry) {
        const std::string plugin = (*static_cast<TStringList*>(ComboBox1->Objects(entry)))[0];
        // Adding items must not reach the status bar.
        ListView1->OnChange = nullptr;
        try {
            ScanFolder(ComboBox1->Items(entry), plugin, unreadable);
        } catch (...) {
            ListView1->OnChange = Bind(this, &TMainWindow::ListView1Change);
            throw;
        }
        ListView1->OnChange = Bind(this, &TMainWindow::ListView1Change);
    };
    if (selected == count - 1) {
        for (int entry = 0; entry < count - 1 && !CancelRequested; ++entry)
            scan(entry);
    } else if (selected >= 0 && selected < count) {
        scan(selected);
    }
}

void TMainWindow::EndScan() {
    CancelRequested = false;
    Reading = false;
    sbRead->SetDown(false);
    MessageBeep(0);
    DriveComboEx1->SetEnabled(true);
    FolderTree1->SetFocus();
}

void TMainWindow::ScanFolder(const std::string& mask, const std::string& pluginFile,
                             std::vector<std::string>& unreadable) {
    const std::string prefix = FolderPrefix();
    if (prefix.empty())
        return;
    TBitmap picture;
    TBitmap cell;
    cell.SetSize(ImageList1->Width(), ImageList1->Height());
    cell.Canvas().Brush().SetColor(RGB(255, 255, 255));
    TSpi::PictureInfo info{};
    if (!pluginFile.empty())
        Spi1->LoadSpi(pluginFile);
    struct TPluginRelease {
        TSpi& spi;
        bool loaded;
        ~TPluginRelease() {
            if (loaded)
                spi.FreeSpi();
        }
    } release{*Spi1, !pluginFile.empty()};

    TFolderListing listing;
    if (!listing.Open(FolderTree1->GetFolderPath(), Handle(), SHCONTF_NONFOLDERS))
        return;
    // A list that paints works out its scroll bars for every row added, at
    // milliseconds a row; it shows the new rows a few times a second instead.
    TUpdateBatch batch(*ListView1);
    DWORD shown = GetTickCount();
    TTypeNames typeNames;
    TItemIdList item(nullptr, TItemIdListDeleter{&listing.Allocator()});
    while (listing.Next(item)) {
        WIN32_FIND_DATAA file;
        if (FAILED(SHGetDataFromIDListA(listing.Folder(), item.get(), SHGDFIL_FINDDATA, &file,
                                        sizeof file)))
            continue;
        const std::string fullPath = prefix + file.cFileName;
        if (!EntryMatches(mask, fullPath))
            continue;
        const std::string& typeName = typeNames.Of(listing, item.get(), fullPath);
        bool decoded = false;
        try {
            decoded = LoadPicture(Spi1, &picture, &info, fullPath, mask);
        } catch (const Exception& error) {
            // A damaged bitmap file is listed like any file that cannot be read.
            unreadable.push_back(std::string(file.cFileName) + ": " + error.Message());
        }
        DrawThumbnail(cell, picture, decoded);
        AddListItem(file, typeName, decoded, picture, info,
                    ImageList1->Add(cell.Handle(), nullptr));
        if (GetTickCount() - shown >= RowsShownEvery) {
            batch.Flush();
            shown = GetTickCount();
        }
        Application->ProcessMessages();
        if (CancelRequested)
            break;
    }
}

void TMainWindow::DrawThumbnail(TBitmap& cell, TBitmap& picture, bool decoded) {
    TRect rect;
    GetThumbnailRect(rect, &cell);
    cell.Canvas().FillRect(rect);
    if (!decoded) {
        DrawUnreadable(cell);
        return;
    }
    GetThumbnailRect(rect, &picture);
    cell.Canvas().StretchDraw(rect, picture);
}

void TMainWindow::AddListItem(const WIN32_FIND_DATAA& file, const std::string& typeName,
                              bool decoded, const TBitmap& picture, const TSpi::PictureInfo& info,
                              int imageIndex) {
    TListItem* item = ListView1->AddItem();
    item->SetCaption(file.cFileName);
    item->AddSubItem(typeName);
    item->AddSubItem(SizeText((std::uint64_t(file.nFileSizeHigh) << 32) | file.nFileSizeLow));
    item->AddSubItem(
        FileDateText(file.ftLastWriteTime.dwLowDateTime, file.ftLastWriteTime.dwHighDateTime));
    // No picture: no other file's size or colours either.
    item->AddSubItem(decoded ? PictureSizeText(picture.Width(), picture.Height()) : "");
    item->AddSubItem(decoded ? ColorCountText(info) : "");
    item->SetImageIndex(imageIndex);
}

void TMainWindow::mnuView_readClick(TObject*) {
    if (Reading) {
        // A click on the pressed button has just released it.
        sbRead->SetDown(true);
        return;
    }
    FolderTree1Change(FolderTree1, FolderTree1->Selected());
}

void TMainWindow::mnuView_cancelClick(TObject*) {
    if (Reading)
        CancelRequested = true;
}

void TMainWindow::DriveComboEx1Change(TObject*) {
    if (DriveComboEx1->Drive() == FolderTree1->Drive())
        return;
    // The tree's rebuild may move its selection; that starts no listing.
    FolderTree1->OnChange = nullptr;
    FolderTree1->SetDrive(DriveComboEx1->Drive());
    FolderTree1->OnChange = Bind(this, &TMainWindow::FolderTree1Change);
    ClearList();
}

void TMainWindow::ListView1Change(TObject*, TListItem* item, TItemChange) {
    if (!item)
        return;
    StatusBar1->Panels(0)->SetText(item->Caption());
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

int TMainWindow::GetSelectedPaths(TStringList* list) {
    const std::string prefix = FolderPrefix();
    if (prefix.empty())
        return 0;
    int total = 0;
    for (int i = 0; i < ListView1->ItemCount(); ++i) {
        TListItem* item = ListView1->Items(i);
        if (item->Selected()) {
            const std::string path = prefix + item->Caption();
            list->Add(path);
            total += static_cast<int>(path.size()) + 1;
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
