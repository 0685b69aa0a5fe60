#include "MainForm.h"
#include "Application.h"
#include "Bitmap.h"
#include "FileSearch.h"
#include "FileStream.h"
#include "SysUtils.h"
#include <algorithm>
#include <cfloat>
#include <cstdio>

const char* const VersionText = "1.30";

namespace {
const char* const CopyrightLine = "Copyright (C) 2026 Zelk";
const char* const BitmapEntry = "*.BMP";
const char* const AllTypesEntry = "全ての画像ﾌｧｲﾙ";
const int PluginInfoSize = 128;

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
    // Switching styles makes the list lay its thumbnails out for the new width.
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
