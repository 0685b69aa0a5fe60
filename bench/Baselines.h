#pragma once

#include "Susie.h"
#include <commctrl.h>
#include <string>
#include <vector>

class TMainWindow;

// An import plug-in loaded for the length of one pass and called as the host
// calls it, without the host around it.
class TPluginLibrary {
public:
    explicit TPluginLibrary(const std::string& path);
    ~TPluginLibrary();
    TPluginLibrary(const TPluginLibrary&) = delete;
    TPluginLibrary& operator=(const TPluginLibrary&) = delete;

    bool Loaded() const { return module_ && isSupported_ && getPicture_ && getPictureInfo_; }
    // IsSupported on the file's first 2 KB, then, as a listing asks,
    // GetPreview where the plug-in has it, else GetPicture; on success the
    // two blocks are the caller's to free.
    int Decode(const std::string& path, HLOCAL& info, HLOCAL& pixels);
    // GetPicture alone, without IsSupported.
    int GetPicture(const std::string& path, HLOCAL& info, HLOCAL& pixels);
    bool HasPreview() const { return getPreview_ != nullptr; }
    int GetPreview(const std::string& path, HLOCAL& info, HLOCAL& pixels);
    int Describe(const std::string& path, SusiePictureInfo& info);

private:
    HMODULE module_;
    SusieIsSupported isSupported_ = nullptr;
    SusieGetPicture getPicture_ = nullptr;
    SusieGetPreview getPreview_ = nullptr;
    SusieGetPictureInfo getPictureInfo_ = nullptr;
};

// How far the thumbnails drawn from the plug-in's previews are from those
// drawn from its whole pictures: the mean absolute difference of a channel
// over a thumbnail's rectangle, in levels of 255.
// Beside it, how far each is from the whole picture averaged over the
// pixels each thumbnail pixel covers (a box filter): the thumbnail a perfect
// scaler would give.
struct PreviewDifference {
    int pictures = 0;
    double mean = 0;    // over the pictures
    double largest = 0; // of one picture
    std::string worst;
    double wholeFromBox = 0;   // the mean over the pictures
    double previewFromBox = 0;
    // Seconds a picture to draw its thumbnail as the listing draws it, and
    // halftoned straight into the rectangle: the whole picture; the preview.
    double wholeDrawn = 0;
    double wholeHalftoned = 0;
    double previewDrawn = 0;
    double previewHalftoned = 0;
};
PreviewDifference ComparePreviews(TMainWindow& window, const std::string& pluginPath,
                                  const std::vector<std::string>& files);

struct PluginPass {
    double seconds = 0;
    int decoded = 0;
    std::size_t pictureBytes = 0; // of the pictures decoded, in all
};

// The least a listing of photos can cost: the plug-in loaded once, then one
// decode of each file as a listing asks for it (both blocks freed).
PluginPass DecodeAll(const std::string& pluginPath, const std::vector<std::string>& files);

// The bitmap reader's own time: each file read into the same TBitmap.
double LoadBitmaps(const std::vector<std::string>& files);

// An item added as a listing adds it, step by step; seconds summed.
struct ItemTimes {
    double texts = 0;  // making the five strings
    double insert = 0; // LVM_INSERTITEM
    double caption = 0;
    double subItems = 0; // the five AddSubItem
    double imageIndex = 0;

    double Total() const { return texts + insert + caption + subItems + imageIndex; }
};

// What a listing does for each picture beside decoding it, timed piece by
// piece on the same decoded pictures; seconds summed over the files.
struct PieceTimes {
    int pictures = 0;
    double megapixels = 0;
    double inProcess = 0; // IsSupported, GetPicture and GetPictureInfo, the plug-in in this process
    double hosted = 0;    // the same through the plug-in host: TSpi::Decode and GetPictureInfo
    double direct = 0;    // the thumbnail as the program draws it from the rows the host
                          // decoded, straight into the cell (TReducedPicture::StretchDraw)
    double section = 0;   // a fresh bitmap of the picture's size, its DIB section made
    double setDIBits = 0; // the rows into it, its pages touched for the first time
    double setDIBitsAgain = 0; // the same into the same section once more
    double halftone = 0;       // the thumbnail from that bitmap (HALFTONE StretchBlt)
    double colorOnColor = 0;   // the same picture and cell with COLORONCOLOR
    double imageListAdd = 0;
    double typeName = 0; // SHGetFileInfo's type name
    ItemTimes item;
    double shown = 0;    // the list drawing again for the new row, as each slow file brings
    double messages = 0; // ProcessMessages after the item
};

// Uses the window's list and image list, which it leaves holding the
// pictures. The rows go in while the list does not draw, and each is shown
// at once, as a listing does for files that take longer than its batches.
PieceTimes TimePieces(TMainWindow& window, const std::string& pluginPath,
                      const std::vector<std::string>& files);

// Adding to the window's lists as a listing does, without reading files.
struct AddTimes {
    double imageList = 0;
    ItemTimes item;
    double lookup = 0; // one TListItem::Index, which each text and the image index call
    double messages = 0;
};

struct Growth {
    AddTimes first100;
    AddTimes all;
    int count = 0;
    double redrawOn = 0;    // turning the list's drawing back on, and its painting
    double redrawOn100 = 0; // the same once at 100 items
};

// With quiet, the list does not draw while the items go in (BeginUpdate).
Growth ListGrowth(TMainWindow& window, int count, bool quiet);

// ImageList_Add of one thumbnail count times into a fresh 24-bit list of
// this growth step: seconds for the first 100 adds and for all.
struct ImageListGrowth {
    double first100 = 0;
    double all = 0;
};

ImageListGrowth ImageListAdds(int count, int grow);

// The same rows added to a bare list view, as a plain Win32 program adds them:
// a window of the system's class in a window that only calls DefWindowProc,
// not drawing, one LVM_INSERTITEM with caption and image, then the five texts.
struct BareRows {
    double insert = 0;
    double texts = 0;

    double Total() const { return insert + texts; }
};

BareRows BareListRows(HIMAGELIST images, int count);

// Every other row of count removed, as the deletion command removes the rows
// of the files that went, selected: ours found by reading the window's list
// and removed through it, the window's handler of the list's changes
// attached; a bare list view's of the same rows by LVM_DELETEITEM, from the
// last to the first, which moves no row still to go, not drawing meanwhile.
// The bare list view is made as ours is (styles, columns, image list) and
// holds its rows as ours does (caption and image by callback, an item's
// data, the other texts kept by the program). Seconds of each.
struct RowRemovals {
    double ours = 0;
    double bare = 0;
};

RowRemovals RemoveEveryOtherRow(TMainWindow& window, int count);
