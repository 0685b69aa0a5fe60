/*
 * Measures what listing pictures costs: decoding through a plug-in in this process and through the
 * host, drawing thumbnails, and adding or removing list rows. It also measures how far thumbnails
 * made from previews differ from those made from whole pictures. TPluginLibrary hands out raw
 * HLOCAL blocks, which go straight into TPictureBlocks or TDecoded so that they are released on
 * every path. Timed adds each step's seconds to a field of the result, and setup that should not
 * count stays outside its lambda. TimePieces, ListGrowth and RemoveEveryOtherRow work on the
 * window's real list and empty it first, through TQuietLists.
 */
#include "Baselines.h"
#include "classes/MutedEvent.h"
#include "forms/Application.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapFileFormat.h"
#include "MainForm.h"
#include "PictureBlocks.h"
#include "ReducedPicture.h"
#include "Spi.h"
#include "sysutils/SysUtils.h"
#include "Timing.h"
#include <shellapi.h>
#include <shlobj.h>
#include <array>
#include <algorithm>
#include <cstdlib>

namespace {
using TFileHead = std::array<char, 2048>;

// The first 2 KB, zero-filled past the end, as the host hands them over.
bool ReadHead(const std::string& path, TFileHead& head) {
    head.fill(0);
    // Sharing for writing as well lets the open succeed while another program has the file open
    // for writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD read = 0;
    ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr);
    CloseHandle(file);
    return true;
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A decoded picture's blocks, checked as the host checks them.
struct TDecoded {
    TDecoded(HLOCAL info, HLOCAL pixels) : blocks(info, pixels), valid(blocks.Check(layout)) {}

    int Width() const { return layout.Width; }
    int Height() const { return layout.Height; }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(blocks.Info()); }
    const void* Pixels() const { return blocks.Pixels(); }

    // The order of these members matters: valid is initialized by blocks.Check(layout), which
    // needs blocks built and layout already constructed. With valid declared earlier, Check would
    // write into a layout whose lifetime had not begun.
    TPictureBlocks blocks;
    BitmapFileLayout layout;
    bool valid;
};

bool CopyPixels(TBitmap& bitmap, const TDecoded& decoded) {
    // SetDIBits returns the number of scan lines copied, so 0 means failure.
    return SetDIBits(bitmap.Canvas().Handle(), bitmap.Handle(), 0, decoded.Height(),
                     decoded.Pixels(), decoded.Info(), DIB_RGB_COLORS) != 0;
}

// Times one call, adding its seconds to the total.
template <class F> void Timed(double& total, F&& call) {
    // The total is added to, not set, so one field can gather a step over many files. An exception
    // from the call leaves the total as it was.
    const double start = Now();
    call();
    total += Now() - start;
}

// The item a listing adds, with its five texts; returns it.
TListItem* AddItem(TMainWindow& window, const std::string& path, const std::string& typeName,
                   const TBitmap& picture, const SusiePictureInfo& info, int imageIndex,
                   ItemTimes& times) {
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    // Asked outside Timed, so the disk access is not counted as making texts.
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes);
    std::string texts[5];
    Timed(times.texts, [&] {
        texts[0] = typeName;
        texts[1] = TMainWindow::SizeText(attributes.nFileSizeLow);
        texts[2] = TMainWindow::FileDateText(attributes.ftLastWriteTime.dwLowDateTime,
                                             attributes.ftLastWriteTime.dwHighDateTime);
        texts[3] = TMainWindow::PictureSizeText(picture.Width(), picture.Height());
        texts[4] = TMainWindow::ColorCountText(info);
    });
    TListItem* item = nullptr;
    Timed(times.insert, [&] { item = window.ListView1->AddItem(); });
    // A listing has the exact name in wide characters from the shell.
    const std::wstring name = TextToWide(NameOf(path));
    Timed(times.caption, [&] { item->SetCaption(name); });
    Timed(times.subItems, [&] {
        for (const std::string& text : texts)
            item->AddSubItem(text);
    });
    Timed(times.imageIndex, [&] { item->SetImageIndex(imageIndex); });
    return item;
}

// A white 96 x 96 cell, as a listing draws into.
void PrepareCell(TMainWindow& window, TBitmap& cell) {
    // Only the size and the brush are set here. The white appears when a caller uses FillRect,
    // which each does before it draws or adds the cell.
    cell.SetSize(window.ImageList1->Width(), window.ImageList1->Height());
    cell.Canvas().Brush().SetColor(RGB(255, 255, 255));
}

// The window's lists emptied, without the status bar hearing of the items added next.
class TQuietLists {
public:
    // The handler is muted in the initializer, before the body runs, so emptying the list goes
    // unheard too. The muting lasts as long as this object, so its scope decides which changes the
    // window hears.
    explicit TQuietLists(TMainWindow& window) : quiet_(window.ListView1->OnChange) {
        window.ListView1->ClearItems();
        window.ImageList1->Clear();
    }

private:
    TMutedEvent<TLVChangeEvent> quiet_;
};
} // namespace

// Nothing is thrown on failure: a library that does not load, or a missing export, leaves null
// pointers. Callers must test Loaded() before Decode, GetPicture or Describe, and HasPreview()
// before GetPreview, because those calls do not check the pointers. GetPreview is optional and so
// is not part of Loaded().
TPluginLibrary::TPluginLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {
    if (!module_)
        return;
    isSupported_ = reinterpret_cast<SusieIsSupported>(GetProcAddress(module_, "IsSupported"));
    getPicture_ = reinterpret_cast<SusieGetPicture>(GetProcAddress(module_, "GetPicture"));
    getPreview_ = reinterpret_cast<SusieGetPreview>(GetProcAddress(module_, "GetPreview"));
    getPictureInfo_ =
        reinterpret_cast<SusieGetPictureInfo>(GetProcAddress(module_, "GetPictureInfo"));
}

TPluginLibrary::~TPluginLibrary() {
    if (module_)
        FreeLibrary(module_);
}

// Both handles are cleared first, so a return before any decoding leaves the caller nulls and not
// stale blocks. A preview that fails is not an error: GetPicture then clears the handles again and
// its result is the one returned.
int TPluginLibrary::Decode(const std::string& path, HLOCAL& info, HLOCAL& pixels) {
    info = pixels = nullptr;
    TFileHead head;
    if (!ReadHead(path, head))
        return SPI_FILE_READ_ERROR;
    if (isSupported_(path.c_str(), reinterpret_cast<DWORD_PTR>(head.data())) == 0)
        return SPI_NOT_SUPPORT;
    if (HasPreview() && GetPreview(path, info, pixels) == SPI_SUCCESS)
        return SPI_SUCCESS;
    return GetPicture(path, info, pixels);
}

int TPluginLibrary::GetPreview(const std::string& path, HLOCAL& info, HLOCAL& pixels) {
    info = pixels = nullptr;
    // The flag says that the first argument is a file name and not a block of memory. No progress
    // callback is passed.
    return getPreview_(path.c_str(), 0, SPI_INPUT_FILE, &info, &pixels, nullptr, 0);
}

int TPluginLibrary::GetPicture(const std::string& path, HLOCAL& info, HLOCAL& pixels) {
    info = pixels = nullptr;
    return getPicture_(path.c_str(), 0, SPI_INPUT_FILE, &info, &pixels, nullptr, 0);
}

int TPluginLibrary::Describe(const std::string& path, SusiePictureInfo& info) {
    info = SusiePictureInfo{};
    return getPictureInfo_(path.c_str(), 0, SPI_INPUT_FILE, &info);
}

PluginPass DecodeAll(const std::string& pluginPath, const std::vector<std::string>& files) {
    PluginPass pass;
    // The clock starts before the plug-in loads and is read after the inner scope has closed, so
    // the seconds include loading and unloading the library. If the plug-in cannot be used, the
    // pass returned is all zeros.
    const double start = Now();
    {
        TPluginLibrary plugin(pluginPath);
        if (!plugin.Loaded())
            return pass;
        for (const std::string& path : files) {
            HLOCAL info = nullptr, pixels = nullptr;
            const bool decoded = plugin.Decode(path, info, pixels) == SPI_SUCCESS;
            // Built whether or not the decode succeeded, so that the blocks are released at the
            // end of each round and memory does not grow with the number of files. Their sizes are
            // read before that, for successful decodes only.
            const TPictureBlocks freed(info, pixels);
            if (decoded) {
                ++pass.decoded;
                pass.pictureBytes += freed.InfoSize() + freed.PixelSize();
            }
        }
    }
    pass.seconds = Now() - start;
    return pass;
}

double LoadBitmaps(const std::vector<std::string>& files) {
    // Made before the clock starts and reused, so the seconds cover only the loads.
    TBitmap bitmap;
    const double start = Now();
    for (const std::string& path : files)
        bitmap.LoadFromFile(path);
    return Now() - start;
}

PieceTimes TimePieces(TMainWindow& window, const std::string& pluginPath,
                      const std::vector<std::string>& files) {
    PieceTimes times;
    const TQuietLists lists(window);
    TPluginLibrary plugin(pluginPath);
    // The same plug-in is loaded a second time, through the host, so each file is decoded both
    // ways and inProcess can be compared with hosted.
    TSpi host(nullptr);
    host.LoadSpi(pluginPath);
    if (!plugin.Loaded() || !host.PluginLoaded())
        return times;
    TBitmap picture;
    TBitmap cell;
    PrepareCell(window, cell);
    TListView& view = *window.ListView1;
    view.BeginUpdate();
    for (const std::string& path : files) {
        HLOCAL info = nullptr, pixels = nullptr;
        SusiePictureInfo described;
        int result = SPI_SUCCESS;
        Timed(times.inProcess, [&] {
            result = plugin.Decode(path, info, pixels);
            plugin.Describe(path, described);
        });
        // Takes the blocks before the result is tested, so a file skipped by the continue below
        // still has them released.
        const TDecoded decoded(info, pixels);
        if (result != SPI_SUCCESS || !decoded.valid)
            continue;
        const std::wstring widePath = TextToWide(path);
        TSpiPicture rows;
        Timed(times.hosted, [&] {
            // The same fallback as TPluginLibrary::Decode: the preview first, the whole picture if
            // there is none. Without it the two timings would cover different work.
            result = host.Preview(widePath, rows);
            if (result != SPI_SUCCESS)
                result = host.Decode(widePath, rows);
            host.GetPictureInfo(widePath, &described);
        });
        if (result != SPI_SUCCESS)
            continue;
        // The steps from the blocks to a bitmap, which the listing took
        // before it drew from the rows: a fresh one, then the rows.
        Timed(times.section, [&] {
            // Assigning an empty bitmap drops the last picture's section; otherwise a picture of
            // the same size might reuse it. Handle() is called for its effect, so that the section
            // is made within this timing and not in the first copy.
            picture.Assign(TBitmap());
            picture.SetSize(decoded.Width(), decoded.Height());
            picture.Handle();
        });
        bool copied = false;
        Timed(times.setDIBits, [&] { copied = CopyPixels(picture, decoded); });
        if (!copied)
            continue;
        // The pages are already touched by now, so setDIBits less setDIBitsAgain is about the cost
        // of first touching them. If the first copy took 5 ms and this one 2 ms, that cost is 3
        // ms.
        Timed(times.setDIBitsAgain, [&] { CopyPixels(picture, decoded); });
        ++times.pictures;
        // The cast comes before the product, so large sizes cannot overflow an int. A picture of
        // 4000 x 3000 adds 12.
        times.megapixels += picture.Width() * static_cast<double>(picture.Height()) / 1e6;

        TRect cellRect;
        window.GetThumbnailRect(cellRect, &cell);
        TRect rect;
        // The rectangle comes from the described size and not from the decoded blocks, because
        // these may hold a preview smaller than the picture.
        window.GetThumbnailRect(rect, described.width, described.height);
        Timed(times.colorOnColor, [&] {
            cell.Canvas().FillRect(cellRect);
            const HDC dc = cell.Canvas().Handle();
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(),
                       picture.Canvas().Handle(), 0, 0, picture.Width(), picture.Height(), SRCCOPY);
            // GDI may batch calls. Without a flush inside each timed step, part of the drawing
            // could be charged to the next one.
            GdiFlush();
        });
        Timed(times.halftone, [&] {
            cell.Canvas().FillRect(cellRect);
            cell.Canvas().StretchDraw(rect, picture);
            GdiFlush();
        });
        // Last, so that the cell added holds the thumbnail the program draws.
        Timed(times.direct, [&] {
            cell.Canvas().FillRect(cellRect);
            TReducedPicture::StretchDraw(cell.Canvas(), rect, rows.Layout(),
                                         reinterpret_cast<const unsigned char*>(rows.Info()),
                                         rows.Pixels());
            GdiFlush();
        });
        int index = 0;
        Timed(times.imageListAdd, [&] { index = window.ImageList1->Add(cell.Handle(), nullptr); });

        SHFILEINFOA type{};
        // The id list is made outside the timing, so only the type name query is counted.
        // SHGFI_PIDL tells the shell that the first argument is this list and not a path. The list
        // is allocated for the caller, hence ILFree.
        ITEMIDLIST* list = ILCreateFromPathA(path.c_str());
        Timed(times.typeName, [&] {
            SHGetFileInfoA(reinterpret_cast<const char*>(list), 0, &type, sizeof type,
                           SHGFI_TYPENAME | SHGFI_PIDL);
        });
        ILFree(list);
        AddItem(window, path, type.szTypeName, picture, described, index, times.item);
        Timed(times.shown, [&] {
            // Ends the update opened before the loop and opens it again, so the list can draw the
            // new row. The pair must stay together: files skipped earlier leave the update open,
            // and the one EndUpdate after the loop closes it.
            view.EndUpdate();
            view.BeginUpdate();
        });
        Timed(times.messages, [] { Application->ProcessMessages(); });
    }
    view.EndUpdate();
    return times;
}

Growth ListGrowth(TMainWindow& window, int count, bool quiet) {
    Growth growth;
    growth.count = count;
    const TQuietLists lists(window);
    TBitmap cell;
    PrepareCell(window, cell);
    cell.Canvas().FillRect(TRect{0, 0, cell.Width(), cell.Height()});
    TBitmap picture;
    // AddItem reads only the size of this bitmap, for the size text; its pixels are not used.
    picture.SetSize(64, 48);
    SusiePictureInfo info{};
    info.colorDepth = 24;
    // The running program's own path stands for every row, so the size and date texts come from a
    // file that exists and no picture has to be read.
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    TListView& view = *window.ListView1;
    if (quiet)
        view.BeginUpdate();
    // Ending the update only allows drawing. UpdateWindow makes the list paint at once and
    // ProcessMessages handles what is still queued, so the timing takes in the painting.
    auto redrawOn = [&] {
        view.EndUpdate();
        UpdateWindow(view.Handle());
        Application->ProcessMessages();
    };
    for (int i = 0; i < count; ++i) {
        if (i == 100) {
            // Rows 0 to 99 are in at this point, so the running totals are exactly those of the
            // first 100. The copy is taken before row 100 adds to them.
            growth.first100 = growth.all;
            if (quiet) {
                Timed(growth.redrawOn100, redrawOn);
                view.BeginUpdate();
            }
        }
        AddTimes& all = growth.all;
        int index = 0;
        Timed(all.imageList, [&] { index = window.ImageList1->Add(cell.Handle(), nullptr); });
        const TListItem* item = AddItem(window, self, "Bitmap", picture, info, index, all.item);
        Timed(all.lookup, [&] { item->Index(); });
        Timed(all.messages, [] { Application->ProcessMessages(); });
    }
    // With 100 rows or fewer the loop never reaches i == 100, so the copy is made here and covers
    // all the rows there are.
    if (count <= 100)
        growth.first100 = growth.all;
    if (quiet)
        Timed(growth.redrawOn, redrawOn);
    return growth;
}

ImageListGrowth ImageListAdds(int count, int grow) {
    ImageListGrowth growth;
    TBitmap cell;
    cell.SetSize(96, 96);
    // The list starts with room for 4 images and makes room for more in steps of grow, so a small
    // step means enlarging it more often. That is the cost being compared.
    HIMAGELIST list = ImageList_Create(96, 96, ILC_COLOR24, 4, grow);
    if (!list)
        return growth;
    const double start = Now();
    for (int i = 0; i < count; ++i) {
        // Read before the add, when images 0 to 99 are in. The clock runs on, so all includes
        // these first 100.
        if (i == 100)
            growth.first100 = Now() - start;
        ImageList_Add(list, cell.Handle(), nullptr);
    }
    growth.all = Now() - start;
    if (count <= 100)
        growth.first100 = growth.all;
    ImageList_Destroy(list);
    return growth;
}

namespace {
// A list view of the system's class in a window that only calls DefWindowProc.
class TBareList {
public:
    // LVS_SHAREIMAGELISTS keeps the list view from destroying its image list along with itself.
    // BareListRows relies on this, as the image list it sets belongs to its caller.
    TBareList() : TBareList(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SHAREIMAGELISTS, WS_EX_CLIENTEDGE) {}
    // Made as the model is: its styles, extended styles, columns and image list.
    explicit TBareList(HWND model)
        : TBareList(static_cast<DWORD>(GetWindowLongW(model, GWL_STYLE)),
                    static_cast<DWORD>(GetWindowLongW(model, GWL_EXSTYLE))) {
        const LPARAM extended = SendMessageW(model, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
        // The first argument is the mask of styles to change, the second their values, so the bits
        // set in the model are turned on here. If the model has none, a mask of 0 stands for all
        // styles, and they are all cleared.
        SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(extended), extended);
        SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_NORMAL,
                     SendMessageW(model, LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
        const auto header = reinterpret_cast<HWND>(SendMessageW(model, LVM_GETHEADER, 0, 0));
        const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < columns; ++i) {
            wchar_t text[64] = L"";
            LVCOLUMNW column{};
            // The same struct carries a column from the model to the copy, so these three fields
            // are both what is asked for and what is inserted. A heading is cut to 63 characters
            // and the terminator.
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            column.pszText = text;
            column.cchTextMax = 64;
            SendMessageW(model, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
            SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
    }
    TBareList(const TBareList&) = delete;
    TBareList& operator=(const TBareList&) = delete;
    // Destroying the parent destroys its child windows too, so list_ needs no call of its own.
    ~TBareList() { DestroyWindow(parent_); }
    HWND List() const { return list_; }

private:
    TBareList(DWORD style, DWORD extendedStyle) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "BenchBareParent";
        // The class stays registered after the first TBareList, so this call fails for later ones.
        // That is ignored, since CreateWindowExA finds the class by its name.
        RegisterClassA(&windowClass);
        parent_ = CreateWindowExA(0, windowClass.lpszClassName, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 474, 388, nullptr, nullptr, windowClass.hInstance, nullptr);
        list_ = CreateWindowExA(extendedStyle, WC_LISTVIEWA, "", style | WS_CHILD | WS_VISIBLE, 0, 0,
                                466, 380, parent_, nullptr, windowClass.hInstance, nullptr);
    }

    HWND parent_ = nullptr;
    HWND list_ = nullptr;
};
} // namespace

RowRemovals RemoveEveryOtherRow(TMainWindow& window, int count) {
    RowRemovals removals;
    TListView& view = *window.ListView1;
    const TBareList bare(view.Handle());
    {
        // The inner scope ends the muting before the removal is timed. Held any longer, it would
        // leave the window's handler out of the measurement.
        const TQuietLists lists(window);
        // Filled without drawing: a list view that paints works out each row's
        // place as it comes, which takes minutes for 10,000 under Wine.
        view.BeginUpdate();
        for (int i = 0; i < count; ++i) {
            TListItem* item = view.AddItem();
            item->SetCaption("bmp" + std::to_string(i) + ".bmp");
            for (const char* text : {"Bitmap", "10,422", "2026/01/02 03:04:05", "64 * 48", "1677万色"})
                item->AddSubItem(text);
            // The rows of deleted files are the selected ones.
            item->SetSelected(i % 2 == 0);
        }
        view.EndUpdate();
        Application->ProcessMessages();
    }
    // The window's own handler of the list's changes hears the removal.
    Timed(removals.ours, [&] {
        // All the items are gathered before any goes, because deleting while walking by index
        // would shift the rows behind. For a count of 5 these are rows 0, 2 and 4, the ones
        // selected above.
        std::vector<TListItem*> gone;
        for (int i = 0; i < view.ItemCount(); i += 2)
            gone.push_back(view.Items(i));
        view.DeleteItems(gone);
    });
    view.ClearItems();
    // The rows as ours are: caption and image by callback, the other texts
    // kept by their program, an item's data.
    HWND list = bare.List();
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.pszText = LPSTR_TEXTCALLBACKW;
        item.iImage = I_IMAGECALLBACK;
        // One more than the row, so that no row's data is 0.
        item.lParam = i + 1;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        LVITEMW selected{};
        // Only the bits in the mask are changed, so the row's other states stay as they are.
        selected.stateMask = LVIS_SELECTED;
        selected.state = i % 2 == 0 ? LVIS_SELECTED : 0;
        SendMessageW(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&selected));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    Application->ProcessMessages();
    Timed(removals.bare, [&] {
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        // Starts at the last even row: 9 / 2 * 2 is 8 for 10 rows, and 8 / 2 * 2 is also 8 for 9.
        // Going down, each deletion moves only rows already dealt with. For a count of 0 it sends
        // one request for row 0, which an empty list refuses.
        for (int row = (count - 1) / 2 * 2; row >= 0; row -= 2)
            SendMessageW(list, LVM_DELETEITEM, row, 0);
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        // This only marks the list for painting. The painting itself comes with a later message
        // and is not in these seconds.
        InvalidateRect(list, nullptr, TRUE);
    });
    return removals;
}

BareRows BareListRows(HIMAGELIST images, int count) {
    BareRows rows;
    const TBareList bare;
    HWND list = bare.List();
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    const std::string texts[5] = {"Bitmap", "10,422", "2026/01/02 03:04:05", "64x48", "1677万色"};
    for (int i = 0; i < count; ++i) {
        const std::string caption = "bmp" + std::to_string(i) + ".bmp";
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<char*>(caption.c_str());
        // Goes round the images: with 3 of them, rows 0 to 4 get 0, 1, 2, 0, 1. The max keeps an
        // empty image list from causing a division by zero.
        item.iImage = i % std::max(1, ImageList_GetImageCount(images));
        int row = 0;
        Timed(rows.insert, [&] {
            // The index returned is the one the five texts are then set on.
            row = static_cast<int>(
                SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        });
        Timed(rows.texts, [&] {
            for (int column = 0; column < 5; ++column) {
                LVITEMA text{};
                // Subitem 0 is the caption already inserted, so the texts go to 1 to 5.
                text.iSubItem = column + 1;
                text.pszText = const_cast<char*>(texts[column].c_str());
                SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&text));
            }
        });
    }
    return rows;
}

namespace {
// The thumbnail of a decoded picture drawn as the listing draws it, in the
// rectangle of a whole picture of width x height; its seconds go to drawn,
// and those of halftoning the picture straight into the rectangle, as the
// listing did before it reduced large pictures first, to halftoned.
void DrawThumbnail(TMainWindow& window, TBitmap& cell, const TDecoded& decoded, long width,
                   long height, double& drawn, double& halftoned) {
    TRect cellRect;
    window.GetThumbnailRect(cellRect, &cell);
    TRect rect;
    // The size passed in is the whole picture's even when decoded holds a preview, so both
    // thumbnails fill the same rectangle and can be compared pixel by pixel.
    window.GetThumbnailRect(rect, static_cast<int>(width), static_cast<int>(height));
    cell.Canvas().FillRect(cellRect);
    Timed(halftoned, [&] {
        cell.Canvas().StretchDraw(rect, decoded.Info(), decoded.Pixels(), decoded.Width(),
                                  decoded.Height());
        GdiFlush();
    });
    // Wiped and drawn a second time, with the listing's own method last, because the caller reads
    // the cell afterwards and must find that thumbnail and not the halftoned one.
    cell.Canvas().FillRect(cellRect);
    Timed(drawn, [&] {
        TReducedPicture::StretchDraw(cell.Canvas(), rect, decoded.layout, decoded.blocks.Info(),
                                     decoded.blocks.Pixels());
        GdiFlush();
    });
}

// A thumbnail's pixels in rows from the top.
using TPixels = std::vector<COLORREF>;

TPixels PixelsIn(const TBitmap& cell, const TRect& rect) {
    TPixels pixels;
    // Right and bottom are exclusive. The order, rows from the top and each from the left, must
    // match BoxFiltered, since MeanDifference pairs pixels by their position in the vector.
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x)
            pixels.push_back(cell.Pixel(x, y));
    return pixels;
}

// The 24-bit bottom-up picture averaged into width x height.
TPixels BoxFiltered(const TDecoded& picture, int width, int height) {
    const auto* rows = static_cast<const BYTE*>(picture.Pixels());
    // Rows of a DIB are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes, and (15 + 3)
    // & ~3 gives 16.
    const std::size_t stride = (static_cast<std::size_t>(picture.Width()) * 3 + 3) & ~3u;
    TPixels pixels;
    for (int y = 0; y < height; ++y) {
        // The source rows are split without gaps or overlaps: 10 rows into 4 give 0-2, 2-5, 5-7
        // and 7-10, the end excluded. When the source is the smaller, a range could be empty, as 3
        // rows into 4 give 0-0 for y = 0; the max below makes it 0-1, so n is never 0.
        const int top = y * picture.Height() / height;
        const int bottom = std::max(top + 1, (y + 1) * picture.Height() / height);
        for (int x = 0; x < width; ++x) {
            const int left = x * picture.Width() / width;
            const int right = std::max(left + 1, (x + 1) * picture.Width() / width);
            double sum[3] = {};
            for (int sy = top; sy < bottom; ++sy) {
                // The rows are stored from the bottom, so the top row of a picture of 10 is stored
                // row 9.
                const BYTE* row = rows + (picture.Height() - 1 - sy) * stride;
                for (int sx = left; sx < right; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += row[sx * 3 + c];
            }
            const double n = double(bottom - top) * (right - left);
            // The bytes are in the order blue, green, red, so sum[2] is the red. Adding 0.5 makes
            // the truncation round to nearest: 200.6 becomes 201.
            pixels.push_back(RGB(sum[2] / n + 0.5, sum[1] / n + 0.5, sum[0] / n + 0.5));
        }
    }
    return pixels;
}

// The mean over pixels and channels: (10, 20, 30) against (13, 20, 24) gives (3 + 0 + 6) / 3 = 3.
// The values are meant to be of equal length, since the divisor is the first one's size. An empty
// first one gives 0 and not a division by zero.
double MeanDifference(const TPixels& one, const TPixels& other) {
    double sum = 0;
    for (std::size_t i = 0; i < one.size() && i < other.size(); ++i) {
        const COLORREF a = one[i], b = other[i];
        sum += std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b));
    }
    return one.empty() ? 0 : sum / (3.0 * one.size());
}
} // namespace

PreviewDifference ComparePreviews(TMainWindow& window, const std::string& pluginPath,
                                  const std::vector<std::string>& files) {
    PreviewDifference difference;
    TPluginLibrary plugin(pluginPath);
    if (!plugin.Loaded() || !plugin.HasPreview())
        return difference;
    for (const std::string& path : files) {
        SusiePictureInfo whole{};
        HLOCAL info = nullptr, pixels = nullptr, previewInfo = nullptr, previewPixels = nullptr;
        const bool read = plugin.Describe(path, whole) == SPI_SUCCESS &&
                          plugin.GetPicture(path, info, pixels) == SPI_SUCCESS &&
                          plugin.GetPreview(path, previewInfo, previewPixels) == SPI_SUCCESS;
        // Built even when read is false: the calls stop at the first failure, and blocks already
        // obtained must still be released. Those not reached are null.
        const TDecoded full(info, pixels), preview(previewInfo, previewPixels);
        if (!read || !full.valid || !preview.valid)
            continue;
        // Only the thumbnail's rectangle: the white around it is the same in both.
        TRect rect;
        window.GetThumbnailRect(rect, static_cast<int>(whole.width), static_cast<int>(whole.height));
        TBitmap fromFull, fromPreview;
        for (TBitmap* cell : {&fromFull, &fromPreview})
            PrepareCell(window, *cell);
        DrawThumbnail(window, fromFull, full, whole.width, whole.height, difference.wholeDrawn,
                      difference.wholeHalftoned);
        DrawThumbnail(window, fromPreview, preview, whole.width, whole.height,
                      difference.previewDrawn, difference.previewHalftoned);
        const TPixels wholeThumbnail = PixelsIn(fromFull, rect);
        const TPixels previewThumbnail = PixelsIn(fromPreview, rect);
        const TPixels box = BoxFiltered(full, rect.Width(), rect.Height());
        difference.wholeFromBox += MeanDifference(wholeThumbnail, box);
        difference.previewFromBox += MeanDifference(previewThumbnail, box);
        const double mean = MeanDifference(wholeThumbnail, previewThumbnail);
        difference.mean += mean;
        // With >= and not >, the first picture is named as worst even if its difference is 0. Of
        // equal differences the later one is kept.
        if (mean >= difference.largest) {
            difference.largest = mean;
            difference.worst = NameOf(path);
        }
        ++difference.pictures;
    }
    // Until here the fields hold sums. They are divided only if a picture was compared, and
    // largest is left alone because it belongs to a single picture.
    if (difference.pictures) {
        difference.mean /= difference.pictures;
        difference.wholeFromBox /= difference.pictures;
        difference.previewFromBox /= difference.pictures;
        for (double* seconds : {&difference.wholeDrawn, &difference.wholeHalftoned,
                                &difference.previewDrawn, &difference.previewHalftoned})
            *seconds /= difference.pictures;
    }
    return difference;
}
