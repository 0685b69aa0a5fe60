// The texts of a list item and the place of its picture in the thumbnail cell.
#include "MainForm.h"
#include "graphics/Bitmap.h"
#include "sysutils/SysUtils.h"
#include <cfloat>
#include <cstdio>

namespace {
// Thumbnails are placed with the x87 unit at its full 64-bit precision,
// whatever a plug-in left it at.
class TExtendedPrecision {
public:
    // A zero mask changes nothing, so the first call only reads the control word for the
    // destructor to put back.
    TExtendedPrecision() : saved_(_controlfp(0, 0)) { _controlfp(_PC_64, _MCW_PC); }
    TExtendedPrecision(const TExtendedPrecision&) = delete;
    TExtendedPrecision& operator=(const TExtendedPrecision&) = delete;
    // Only the precision bits are restored; rounding and exception settings stay as they are.
    ~TExtendedPrecision() { _controlfp(saved_, _MCW_PC); }

private:
    unsigned int saved_;
};

// The margin beside a picture scaled down to touch the cell on its longer side.
double ScaledMargin(int longSide, int cellLongSide, int shortSide, int cellShortSide) {
    // For a 400 x 220 picture in a 100 x 80 cell the ratio is 4, the short side shrinks to 55 and
    // the margin is (80 - 55) / 2 = 12.5.
    const double ratio = static_cast<long double>(longSide) / cellLongSide;
    return (cellShortSide - static_cast<long double>(shortSide) / ratio) * 0.5L;
}

std::string TwoDigits(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}
} // namespace

// Given a bitmap of the cell's own size this yields the whole cell, which DrawThumbnail clears
// before drawing.
void TMainWindow::GetThumbnailRect(TRect& rect, TBitmap* bitmap) {
    GetThumbnailRect(rect, bitmap->Width(), bitmap->Height());
}

void TMainWindow::GetThumbnailRect(TRect& rect, int w, int h) {
    const int cellWidth = ImageList1->Width();
    const int cellHeight = ImageList1->Height();
    // Must live until the return, as the casts to whole pixels below depend on the precision too.
    const TExtendedPrecision precision;
    // A picture that fits is centred at its own size, never enlarged; an odd spare pixel falls to
    // the right or bottom.
    if (w <= cellWidth && h <= cellHeight) {
        rect.Left = (cellWidth - w) / 2;
        rect.Top = (cellHeight - h) / 2;
        rect.Right = rect.Left + w;
        rect.Bottom = rect.Top + h;
    } else if (w == h && w > cellWidth) {
        rect = TRect{0, 0, cellWidth, cellHeight};
    } else if (w > h && w > cellWidth) {
        const double margin = ScaledMargin(w, cellWidth, h, cellHeight);
        // The far edge is taken from the unrounded margin: 12.5 in a cell 80 high gives 12 and 67,
        // keeping the height of 55, where a margin cut to 12 first would give 56.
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
    // This applies the present daylight-saving offset, not the one in force on the file's date.
    FileTimeToLocalFileTime(&utc, &local);
    unsigned year, month, day, hour, minute;
    WORD date = 0, time = 0;
    if (FileTimeToDosDateTime(&local, &date, &time)) {
        // The date packs years since 1980, month and day: 0x5A2F gives 45, 1 and 15, so
        // 2025/01/15.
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
    // Each bound takes the depths up to it, so 15 counts as 16, and 24 and 32 both reach the last
    // text.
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
