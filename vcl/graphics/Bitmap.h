#pragma once

#include "classes/Object.h"
#include "graphics/Canvas.h"
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include "graphics/BitmapFileFormat.h"

// How a bitmap keeps its pixels. pfDevice: it has none, a side being 0.
// pf15bit is 16 bits of 5-5-5.
enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf24bit, pf32bit };

// A BITMAPINFO with room for the largest colour table or the three bit-field masks.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];

    const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Bytes of one row of uncompressed DIB pixels, padded to 4 bytes.
std::size_t DibRowSize(int width, int bitCount);

// A picture held in a DIB section, with a canvas to draw on it. Its rows go
// top-down, unless it took rows stored bottom-up where they lay
// (LoadFromSection).
//
// The DIB section is made when first needed. A bitmap that gets a size while
// empty is 24-bit. A new size keeps the top-left pixels that still fit and
// gives the new area zero bits: black, or colour 0 of the palette.
class TBitmap : public TObject {
public:
    TBitmap() = default;
    ~TBitmap() override;

    int Width() const { return image_.width; }
    void SetWidth(int width);
    int Height() const { return image_.height; }
    void SetHeight(int height);
    TPixelFormat PixelFormat() const { return image_.format; }
    // Bits per pixel of its format; 0 while empty.
    int BitCount() const;
    // Both sides at once, so that a new picture costs one new DIB section.
    void SetSize(int width, int height);

    // The DIB section, nullptr while the bitmap is empty. It comes out of the
    // canvas's DC first, so that another DC may select it (ImageList_Add does);
    // the canvas takes it back when its Handle() is next asked for. Hence
    // SetDIBits(Canvas().Handle(), Handle(), ...) works in either order of
    // evaluation: GDI accepts the DIB section selected or not.
    HBITMAP Handle();
    // Draws through a memory DC with the bitmap selected.
    TCanvas& Canvas();

    void Assign(const TBitmap& source);
    // Exchanges the two pictures, without copying pixels; each bitmap keeps its canvas.
    void Swap(TBitmap& other);
    // Reads a Windows bitmap file of any kind the system reads. Pictures of 1,
    // 4 and 8 bits keep their depth and palette (entries the file leaves out
    // are black), 16 bits of 5-5-5 and 24 bits stay so, 32 bits and bit fields
    // become pf32bit. Pixels that RLE data skips get colour 0 of the palette.
    // Raises EFOpenError or EInvalidGraphic; on error the picture stays as it was.
    // The file's layout, as its check found it, goes to layout when given.
    void LoadFromFile(const std::wstring& path, BitmapFileLayout* layout = nullptr);
    void LoadFromFile(const std::string& path);
    // LoadFromFile in two steps: the file read and checked, which any thread
    // may do (it raises EFOpenError or a read error), then taken by the bitmap.
    struct TFileData {
        std::vector<unsigned char> bytes;
        BitmapFileLayout layout;
        BitmapFileError error = BitmapFileError::None;
    };
    static TFileData ReadFileData(const std::wstring& path);
    void LoadFromFileData(const TFileData& file, BitmapFileLayout* layout = nullptr);
    // Takes a checked picture (CheckBitmapFile or CheckBitmapInfo; offsets
    // count from info, pixels are the rows), depth and palette as
    // LoadFromFile keeps them. False, the picture as it was, when GDI cannot
    // read the pixels.
    bool LoadFromDib(const unsigned char* info, const BitmapFileLayout& layout,
                     const unsigned char* pixels);
    // Takes a checked picture as LoadFromDib does, its rows left where they
    // lie: in the file mapping section from offset, which becomes the
    // bitmap's pixels. The bitmap keeps a handle of its own. False, the
    // picture as it was, unless the rows are uncompressed, in a depth the
    // bitmap keeps, at an offset of whole DWORDs, and GDI maps them.
    bool LoadFromSection(HANDLE section, std::size_t offset, const unsigned char* info,
                         const BitmapFileLayout& layout);

    // The colour at (x, y), y counting from the top.
    COLORREF Pixel(int x, int y) const;
    // The pixels for reading, what was drawn on them flushed: rows from the
    // top (from the bottom when BottomUp), DibRowSize bytes each; nullptr
    // while there is no DIB section.
    const unsigned char* ScanLines() const;
    bool BottomUp() const { return image_.bottomUp; }
    // Every colour a bitmap of 8 bits or fewer can index; empty for deeper ones.
    const std::vector<RGBQUAD>& Palette() const { return image_.palette; }

private:
    struct DcDeleter {
        void operator()(HDC dc) const { DeleteDC(dc); }
    };
    struct HandleCloser {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };

    // The pixels and how they are kept; replaced as a whole, so that a
    // change that fails leaves the old ones.
    struct Image {
        int width = 0;
        int height = 0;
        TPixelFormat format = TPixelFormat::pfDevice;
        std::vector<RGBQUAD> palette; // every entry the depth can index
        // The section that holds the pixels when they are not GDI's own,
        // closed after the DIB section that maps it.
        std::unique_ptr<void, HandleCloser> section;
        TGdiObject<HBITMAP> handle; // nullptr until first needed
        unsigned char* bits = nullptr;
        bool bottomUp = false;

        std::size_t RowSize() const;
        // Row y from the top.
        unsigned char* Row(int y) const;
    };

    static Image Describe(int width, int height, TPixelFormat format,
                          const std::vector<RGBQUAD>& palette);
    static void CreateSection(Image& image);
    // The DIB section of the image, its pixels in section from offset when
    // one is given; false when GDI cannot make it.
    static bool MakeSection(Image& image, HANDLE section = nullptr, DWORD offset = 0);
    static void CopyTopLeft(const Image& from, Image& to);
    void HandleNeeded();
    HDC CanvasHandle();
    void Deselect();
    void Replace(Image image);

    Image image_;
    std::unique_ptr<HDC__, DcDeleter> dc_;
    // What the DC held before the bitmap; set while the bitmap is selected.
    HGDIOBJ dcOwnBitmap_ = nullptr;
    std::unique_ptr<TCanvas> canvas_;
};
