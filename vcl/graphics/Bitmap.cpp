/*
 * Keeps a picture in a DIB section with its size, format and palette, and fills it from files,
 * from DIB data in memory or from a shared memory section. The loading methods build a separate
 * image and hand it to Replace at the end, so a failed load leaves the old picture in place.
 * Setting a size may merely describe the image; HandleNeeded makes the section when a handle or
 * the canvas's DC is wanted. The canvas draws through a DC that holds the bitmap selected, so the
 * bitmap is taken out before its handle is given out, swapped or replaced. GDI may hold drawing
 * back, hence the GdiFlush before pixels are read directly.
 */
#include "graphics/Bitmap.h"
#include "classes/FileStream.h"
#include "graphics/BitmapFileFormat.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// No valid picture needs more: the largest headers, masks and colour table,
// and four bytes for each of the most pixels read.
constexpr std::int64_t kMaxFileSize = 14 + 124 + 12 + 256 * 4 + 4 * kMaxBitmapPixels;

// 0 stands for a picture without pixels of its own, for which no section is made.
int BitCountOf(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::pfDevice:
        break;
    case TPixelFormat::pf1bit:
        return 1;
    case TPixelFormat::pf4bit:
        return 4;
    case TPixelFormat::pf8bit:
        return 8;
    // Five bits for each of three channels, kept in 16 with the top bit unused.
    case TPixelFormat::pf15bit:
        return 16;
    case TPixelFormat::pf24bit:
        return 24;
    case TPixelFormat::pf32bit:
        return 32;
    }
    return 0;
}

bool Indexed(TPixelFormat format) {
    const int bitCount = BitCountOf(format);
    return bitCount > 0 && bitCount <= 8;
}

// A 5-bit channel as 8 bits, its high bits repeated below as GDI does.
unsigned WidenFiveBits(unsigned value) {
    // 31 becomes 248 | 7 = 255, so full brightness stays full, and 16 becomes 128 | 4 = 132.
    return value << 3 | value >> 2;
}

std::uint32_t PixelValue(const unsigned char* row, int bitCount, int x) {
    if (bitCount < 8) {
        const int bit = x * bitCount;
        // The leftmost pixel lies in the highest bits. With 4 bits, x = 1 starts at bit 4 and is
        // shifted by 0, the low half of the byte; with 1 bit, x = 10 lies in byte 1 and is shifted
        // by 5.
        return (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
    }
    std::uint32_t value = 0;
    // The bytes are stored lowest first, so they are gathered from the last one down. Blue, green,
    // red in memory become red << 16 | green << 8 | blue, as ColorOf expects.
    for (int i = bitCount / 8 - 1; i >= 0; --i)
        value = value << 8 | row[x * (bitCount / 8) + i];
    return value;
}

COLORREF ColorOf(TPixelFormat format, const std::vector<RGBQUAD>& palette, std::uint32_t value) {
    if (Indexed(format)) {
        const RGBQUAD& color = palette[value];
        return RGB(color.rgbRed, color.rgbGreen, color.rgbBlue);
    }
    if (format == TPixelFormat::pf15bit)
        return RGB(WidenFiveBits(value >> 10 & 31), WidenFiveBits(value >> 5 & 31),
                   WidenFiveBits(value & 31));
    return RGB(value >> 16 & 255, value >> 8 & 255, value & 255);
}

std::vector<unsigned char> ReadBitmapFile(const std::wstring& path) {
    TFileStream stream(path, TFileMode::OpenRead);
    // What lies past the most a picture can need is never looked at.
    const auto size = static_cast<std::size_t>(std::min(stream.Size(), kMaxFileSize));
    std::vector<unsigned char> data(size);
    // The read may bring fewer bytes than the size promised; the check must see just those that
    // came.
    data.resize(stream.Read(data.data(), size));
    return data;
}

[[noreturn]] void RaiseInvalidBitmap(const std::string& reason) {
    throw EInvalidGraphic("ビットマップが不正です: " + reason);
}

TPixelFormat FormatOf(const BitmapFileLayout& layout) {
    // Masks can describe channels that pf15bit cannot hold, such as six bits of green, so a masked
    // file is widened to 32 bits whatever its own depth.
    if (layout.Compression == BitmapCompression::BitFields)
        return TPixelFormat::pf32bit;
    switch (layout.BitCount) {
    case 1:
        return TPixelFormat::pf1bit;
    case 4:
        return TPixelFormat::pf4bit;
    case 8:
        return TPixelFormat::pf8bit;
    case 16:
        return TPixelFormat::pf15bit;
    case 24:
        return TPixelFormat::pf24bit;
    default:
        return TPixelFormat::pf32bit;
    }
}

std::vector<RGBQUAD> PaletteOf(const unsigned char* data, const BitmapFileLayout& layout) {
    if (layout.PaletteCount == 0)
        return {};
    // The table has an entry for every index the depth allows, and those the file leaves out are
    // black. A 4-bit file listing 3 colours still gets 16 entries.
    std::vector<RGBQUAD> palette(std::size_t(1) << layout.BitCount, RGBQUAD{});
    for (std::size_t i = 0; i < layout.PaletteCount; ++i) {
        const unsigned char* entry = &data[layout.PaletteOffset + i * layout.PaletteEntrySize];
        // Blue, green and red come in this order in the file and in RGBQUAD. Reading three bytes
        // suits entries of three bytes as well as those of four.
        palette[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
    return palette;
}

// How GDI is to read the file's pixels: always a plain BITMAPINFOHEADER, so
// that neither an OS/2 header nor the colour space fields of a V4 or V5
// header (a V5 profile offset may point anywhere) reach the system.
DibInfo SourceInfo(const BitmapFileLayout& layout, const std::vector<RGBQUAD>& palette) {
    DibInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = layout.Width;
    // GDI takes a negative height to mean that the first row in memory is the top one.
    info.header.biHeight = layout.TopDown ? -layout.Height : layout.Height;
    info.header.biPlanes = 1;
    info.header.biBitCount = layout.BitCount;
    info.header.biCompression = static_cast<DWORD>(layout.Compression);
    // Bounds GDI's RLE decoder to the data the check let through.
    info.header.biSizeImage = static_cast<DWORD>(layout.PixelSize);
    std::copy(palette.begin(), palette.end(), info.colors);
    if (layout.Compression == BitmapCompression::BitFields) {
        // With bit fields the three masks stand directly after the header, where the colour table
        // would otherwise begin.
        const DWORD masks[] = {layout.RedMask, layout.GreenMask, layout.BlueMask};
        std::memcpy(info.colors, masks, sizeof masks);
    }
    return info;
}

} // namespace

std::size_t DibRowSize(int width, int bitCount) {
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits need 30 bytes and take (240 +
    // 31) / 32 * 4 = 32. The cast comes first, so the product is not limited to int.
    return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
}

std::size_t TBitmap::Image::RowSize() const {
    return DibRowSize(width, BitCountOf(format));
}

unsigned char* TBitmap::Image::Row(int y) const {
    // Turns a row counted from the top into its place in memory. In a bottom-up image 100 high,
    // row 0 is the last one, number 99.
    return bits + RowSize() * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
}

TBitmap::~TBitmap() {
    // GDI does not delete a bitmap that is still selected into a DC, so it is taken out before the
    // members release their handles.
    Deselect();
}

void TBitmap::SetWidth(int width) {
    SetSize(width, image_.height);
}

void TBitmap::SetHeight(int height) {
    SetSize(image_.width, height);
}

HBITMAP TBitmap::Handle() {
    HandleNeeded();
    // A bitmap can be selected into one DC at a time, and the caller may want it in its own.
    // CanvasHandle selects it again when the canvas next asks.
    Deselect();
    return image_.handle.get();
}

TCanvas& TBitmap::Canvas() {
    // The canvas gets a function in place of a DC, so that the DC and the section are made on
    // demand and the bitmap can be selected anew after Deselect.
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>([this] { return CanvasHandle(); });
    return *canvas_;
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this)
        return;
    const Image& from = source.image_;
    Image copy = Describe(from.width, from.height, from.format, from.palette);
    // Set before the section is made, because the pixels are copied as one block and both images
    // must have the same row order.
    copy.bottomUp = from.bottomUp;
    // A source whose section has not been made yet passes on its description alone.
    if (from.handle) {
        CreateSection(copy);
        GdiFlush();
        std::memcpy(copy.bits, from.bits, from.RowSize() * from.height);
    }
    Replace(std::move(copy));
}

void TBitmap::Swap(TBitmap& other) {
    // The images change places but the DCs stay with their objects, so neither may keep the
    // other's bitmap selected.
    Deselect();
    other.Deselect();
    std::swap(image_, other.image_);
}

void TBitmap::LoadFromFile(const std::string& path) {
    LoadFromFile(TextToWide(path));
}

void TBitmap::LoadFromFile(const std::wstring& path, BitmapFileLayout* checked) {
    LoadFromFileData(ReadFileData(path), checked);
}

TBitmap::TFileData TBitmap::ReadFileData(const std::wstring& path) {
    TFileData file;
    file.bytes = ReadBitmapFile(path);
    // A malformed file is not raised here: the error travels in the result until LoadFromFileData
    // is called with it.
    file.error = CheckBitmapFile(file.bytes.data(), file.bytes.size(), file.layout);
    return file;
}

void TBitmap::LoadFromFileData(const TFileData& file, BitmapFileLayout* checked) {
    if (file.error != BitmapFileError::None)
        RaiseInvalidBitmap(BitmapFileErrorText(file.error));
    if (!LoadFromDib(file.bytes.data(), file.layout, &file.bytes[file.layout.PixelOffset]))
        RaiseInvalidBitmap("画素データを読めません");
    if (checked)
        *checked = file.layout;
}

// The palette offset in the layout counts from info, which for a file is its first byte; the
// pixels are passed separately.
bool TBitmap::LoadFromDib(const unsigned char* info, const BitmapFileLayout& layout,
                          const unsigned char* pixels) {
    Image image = Describe(layout.Width, layout.Height, FormatOf(layout), PaletteOf(info, layout));
    CreateSection(image);
    const DibInfo source = SourceInfo(layout, image.palette);
    // GDI converts the source's row order, masks and RLE packing to those of the new section. A
    // result of 0 means that no row was read.
    if (!SetDIBits(nullptr, image.handle.get(), 0, static_cast<UINT>(layout.Height), pixels,
                   source.Get(), DIB_RGB_COLORS))
        return false;
    Replace(std::move(image));
    return true;
}

// Uses the pixels where they lie in the shared section, without copying them. So they must be
// uncompressed and have the depth of the chosen format, and CreateDIBSection wants an offset that
// is a multiple of 4 and fits a DWORD. False leaves the present picture as it was.
bool TBitmap::LoadFromSection(HANDLE section, std::size_t offset, const unsigned char* info,
                              const BitmapFileLayout& layout) {
    const TPixelFormat format = FormatOf(layout);
    if (layout.Compression != BitmapCompression::Rgb ||
        BitCountOf(format) != layout.BitCount || offset % sizeof(DWORD) != 0 || offset > MAXDWORD)
        return false;
    Image image = Describe(layout.Width, layout.Height, format, PaletteOf(info, layout));
    image.bottomUp = !layout.TopDown;
    // The image holds a handle of its own, so its life does not depend on the caller's. It is
    // stored before MakeSection, so that it is released on failure too.
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), section, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return false;
    image.section.reset(own);
    if (!MakeSection(image, own, static_cast<DWORD>(offset)))
        return false;
    Replace(std::move(image));
    return true;
}

COLORREF TBitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height)
        throw EInvalidOperation("画素 (" + IntToStr(x) + ", " + IntToStr(y) +
                                ") はビットマップの外です");
    std::uint32_t value = 0; // what a DIB section not made yet holds
    if (image_.bits) {
        GdiFlush();
        value = PixelValue(image_.Row(y), BitCountOf(image_.format), x);
    }
    return ColorOf(image_.format, image_.palette, value);
}

int TBitmap::BitCount() const {
    return BitCountOf(image_.format);
}

const unsigned char* TBitmap::ScanLines() const {
    // Returns null while no section has been made; unlike Handle, this does not make one.
    if (image_.bits)
        GdiFlush();
    return image_.bits;
}

TBitmap::Image TBitmap::Describe(int width, int height, TPixelFormat format,
                                 const std::vector<RGBQUAD>& palette) {
    Image image;
    image.width = width;
    image.height = height;
    // A picture with a side of 0 takes on neither the format nor the palette it was given.
    if (width > 0 && height > 0) {
        image.format = format;
        image.palette = palette;
    }
    return image;
}

void TBitmap::CreateSection(Image& image) {
    if (!MakeSection(image))
        RaiseLastOSError("CreateDIBSection");
}

// Makes the DIB section from the description, in new memory or in the given section at the offset.
// Failure is told by the result: CreateSection raises it, while LoadFromSection returns false.
bool TBitmap::MakeSection(Image& image, HANDLE section, DWORD offset) {
    DibInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = image.width;
    info.header.biHeight = image.bottomUp ? image.height : -image.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(BitCountOf(image.format));
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = static_cast<DWORD>(image.palette.size());
    std::copy(image.palette.begin(), image.palette.end(), info.colors);
    void* bits = nullptr;
    image.handle.reset(
        CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, section, offset));
    image.bits = static_cast<unsigned char*>(bits);
    return image.handle != nullptr;
}

void TBitmap::CopyTopLeft(const Image& from, Image& to) {
    GdiFlush();
    const int height = std::min(from.height, to.height);
    // Both images must have the same format, as SetSize sees to. For 11 shared pixels of 1 bit,
    // one whole byte is copied and the mask 0xFF00 >> 3 keeps the top three bits (0xE0) of the
    // next.
    const std::size_t rowBits =
        static_cast<std::size_t>(std::min(from.width, to.width)) * BitCountOf(to.format);
    // The last byte of a row may hold pixels of both.
    const auto tailMask = static_cast<unsigned char>(0xFF00 >> rowBits % 8);
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = from.Row(y);
        unsigned char* target = to.Row(y);
        std::memcpy(target, source, rowBits / 8);
        if (rowBits % 8)
            target[rowBits / 8] = source[rowBits / 8] & tailMask;
    }
}

void TBitmap::SetSize(int width, int height) {
    if (width < 0 || height < 0)
        throw EInvalidOperation("ビットマップの大きさが負です");
    if (width == image_.width && height == image_.height)
        return;
    const bool hasPixels = image_.format != TPixelFormat::pfDevice;
    // An empty picture starts with 24 bits once it gets a size; otherwise the format and palette
    // are kept.
    Image resized =
        Describe(width, height, hasPixels ? image_.format : TPixelFormat::pf24bit, image_.palette);
    // Without a section there are no pixels to keep, so just the description changes and the
    // section is left to HandleNeeded.
    if (image_.handle && resized.format != TPixelFormat::pfDevice) {
        CreateSection(resized);
        CopyTopLeft(image_, resized);
    }
    Replace(std::move(resized));
}

void TBitmap::HandleNeeded() {
    if (!image_.handle && image_.format != TPixelFormat::pfDevice)
        CreateSection(image_);
}

HDC TBitmap::CanvasHandle() {
    if (!dc_) {
        dc_.reset(CreateCompatibleDC(nullptr));
        if (!dc_)
            RaiseLastOSError("CreateCompatibleDC");
    }
    HandleNeeded();
    // dcOwnBitmap_ holds the bitmap the DC came with and also marks that the picture is selected.
    // An empty picture has no handle, so its DC is returned with that first bitmap still in it.
    if (image_.handle && !dcOwnBitmap_) {
        dcOwnBitmap_ = SelectObject(dc_.get(), image_.handle.get());
        if (!dcOwnBitmap_)
            RaiseLastOSError("SelectObject");
    }
    return dc_.get();
}

void TBitmap::Deselect() {
    if (dcOwnBitmap_) {
        // Puts the DC's first bitmap back, which frees the picture's handle for use elsewhere; the
        // DC itself is kept for the next drawing.
        SelectObject(dc_.get(), dcOwnBitmap_);
        dcOwnBitmap_ = nullptr;
    }
}

void TBitmap::Replace(Image image) {
    Deselect();
    // A section the pixels lay in is closed after the DIB section that maps it.
    image_.handle.reset();
    image_ = std::move(image);
}
