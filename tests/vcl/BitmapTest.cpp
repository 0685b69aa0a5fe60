/*
 * Checks TBitmap against pictures built in memory. A BitmapSample is both the source of a file's
 * bytes, through MakeBitmapFile, and the source of the colours expected back, through SampleColor,
 * so no picture files are needed. The loading tests write those bytes to the fixture's temporary
 * folder, load them and compare pixel by pixel. The other tests size a bitmap, draw through its
 * canvas or pass its handle to GDI, then read the pixels back. One test exercises GDI's RLE
 * decoder by itself, because loading relies on how it behaves.
 */
#include "BitmapSamples.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapFileFormat.h"
#include "SharedRows.h"
#include "sysutils/Exceptions.h"
#include "TempFolder.h"
#include <commctrl.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Bytes = std::vector<unsigned char>;

// Goes by LoadedDepth, the depth after loading, and not by the BitCount stored in the file. A
// depth without an entry throws, so a new kind of sample fails loudly instead of being compared
// with a default format.
TPixelFormat ExpectedFormat(const BitmapSample& sample) {
    const std::pair<int, TPixelFormat> formats[] = {
        {1, TPixelFormat::pf1bit},   {4, TPixelFormat::pf4bit},   {8, TPixelFormat::pf8bit},
        {15, TPixelFormat::pf15bit}, {24, TPixelFormat::pf24bit}, {32, TPixelFormat::pf32bit},
    };
    for (const auto& [depth, format] : formats)
        if (depth == sample.LoadedDepth)
            return format;
    throw std::invalid_argument("no format of depth " + std::to_string(sample.LoadedDepth));
}

int BitsOf(TPixelFormat format) {
    // Indexed by the enumerator's value, so the entries must follow the order of TPixelFormat,
    // starting with pfDevice at 0; nothing checks the range. No entry is 15, because a DIB stores
    // such pixels in 16 bits each.
    const int bits[] = {0, 1, 4, 8, 16, 24, 32};
    return bits[static_cast<int>(format)];
}

// Returns a copy, so a test may change the sample, for instance its Pattern, without touching the
// shared list of kinds.
BitmapSample FindKind(const std::string& name) {
    for (const BitmapSample& sample : BitmapSampleKinds()) {
        if (sample.Name == name)
            return sample;
    }
    throw std::invalid_argument("no sample kind " + name);
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised test, so
// "info-24" becomes "info_24". The fixture names its files the same way.
std::string TestName(std::string name) {
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    // GetRValue and its siblings give bytes, which are promoted to int before the subtraction, so
    // a negative difference reaches std::abs intact. Each channel has to be within the tolerance
    // on its own.
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

void ExpectPixelsOf(const BitmapSample& sample, const TBitmap& bitmap) {
    int wrong = 0;
    for (int y = 0; y < sample.Height; ++y) {
        for (int x = 0; x < sample.Width; ++x) {
            // The && leaves wrong alone for a matching pixel. Past the fifth mismatch the counter
            // still goes up but nothing is printed, so a wholly wrong picture gives five messages
            // and a total instead of thousands of lines.
            if (bitmap.Pixel(x, y) != SampleColor(sample, x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << bitmap.Pixel(x, y) << ", not " << SampleColor(sample, x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// GoogleTest makes a new fixture object for each test, so tests do not share a folder.
class BitmapFiles : public testing::Test {
protected:
    std::string Write(const BitmapSample& sample) {
        return folder_.Write(TestName(sample.Name) + ".bmp", MakeBitmapFile(sample));
    }

    TempFolder folder_;
};

// Adds the parameter to the existing fixture, so the parameterised test has the same Write and
// folder as the plain ones.
class EveryBitmapKind : public BitmapFiles, public testing::WithParamInterface<BitmapSample> {};

using BitmapLoad = BitmapFiles;

struct BrokenFile {
    const char* name;
    const char* kind;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each edits
    // the bytes of a valid file in place.
    void (*breakIt)(Bytes&);
};

struct PagesFreer {
    // MEM_RELEASE demands a size of 0 and the very address VirtualAlloc returned; it then gives
    // back the whole reservation, including the page whose protection was changed.
    void operator()(void* pages) const { VirtualFree(pages, 0, MEM_RELEASE); }
};

// HIMAGELIST is itself a pointer to _IMAGELIST, which is why a unique_ptr of that structure with
// this deleter can own one.
struct ImageListDestroyer {
    void operator()(HIMAGELIST images) const { ImageList_Destroy(images); }
};

struct ResizeCase {
    const char* kind;
    int width;
    int height;
};

struct DibCase {
    const char* name;
    bool topDown;
    bool handleFirst; // the order the two arguments of SetDIBits are evaluated in
};

} // namespace

TEST_P(EveryBitmapKind, LoadsWithItsSizeDepthAndPixels) {
    const BitmapSample& sample = GetParam();
    TBitmap bitmap;
    bitmap.LoadFromFile(Write(sample));
    EXPECT_EQ(bitmap.Width(), sample.Width);
    EXPECT_EQ(bitmap.Height(), sample.Height);
    EXPECT_EQ(bitmap.PixelFormat(), ExpectedFormat(sample));
    ExpectPixelsOf(sample, bitmap);
    DIBSECTION section{};
    // GetObject fills a whole DIBSECTION only for a bitmap made as a DIB section; for a
    // device-dependent one it returns the smaller size of BITMAP. The returned size therefore
    // proves the kind of bitmap before its fields are read.
    ASSERT_EQ(GetObject(bitmap.Handle(), sizeof section, &section), int(sizeof section));
    EXPECT_EQ(section.dsBm.bmBitsPixel, BitsOf(bitmap.PixelFormat()));
    EXPECT_EQ(section.dsBm.bmWidth, sample.Width);
    EXPECT_EQ(section.dsBm.bmHeight, sample.Height);
}

INSTANTIATE_TEST_SUITE_P(Bitmap, EveryBitmapKind, testing::ValuesIn(BitmapSampleKinds()),
                         [](const auto& info) { return TestName(info.param.Name); });

TEST_F(BitmapLoad, ReadsAFileWithAJapaneseName) {
    const BitmapSample sample = FindKind("info-8");
    TBitmap bitmap;
    bitmap.LoadFromFile(folder_.Write("画像ファイル.bmp", MakeBitmapFile(sample)));
    ExpectPixelsOf(sample, bitmap);
}

TEST_F(BitmapLoad, ReadsTheFileOfTheExactNameAmongLookAlikes) {
    // The two pictures differ in nothing but their colour, so the pixels tell which of the files
    // was opened.
    BitmapSample plain = FindKind("info-24");
    plain.Pattern = [](int, int) { return 0x0000FFu; };
    BitmapSample accented = plain;
    accented.Pattern = [](int, int) { return 0xFF0000u; };
    folder_.Write(L"cafe.bmp", MakeBitmapFile(plain));
    // Converting this name to a code page without the accented letter may yield "cafe.bmp", the
    // name of the other file. Loading by the wide path has to reach the accented one all the same.
    const std::wstring path = folder_.Write(L"caf\u00e9.bmp", MakeBitmapFile(accented));
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    ExpectPixelsOf(accented, bitmap);
    EXPECT_THROW(bitmap.LoadFromFile(folder_.PathOf(L"\ud55c.bmp")), EFOpenError)
        << "no other file stands in for a missing one";
}

TEST_F(BitmapLoad, RleDataCutShortGivesTheRowsThatAreThere) {
    BitmapSample sample;
    sample.BitCount = 8;
    sample.Compression = SampleCompression::Rle8;
    sample.Width = 8;
    sample.Height = 3;
    // Codes: 8 of 5, end of line, 4 of 6, 4 of 7, end of line, 8 of 8, end of bitmap.
    sample.Pattern = [](int x, int y) -> std::uint32_t {
        // RLE rows are stored from the bottom, so y == 2 is the first row in the data. In the
        // middle row x / 4 is 0 for the first four pixels and 1 for the rest, which gives the two
        // runs of 6 and 7.
        return y == 2 ? 5 : y == 0 ? 8 : 6 + x / 4;
    };
    Bytes file = MakeBitmapFile(sample);
    // The seven codes take two bytes each, 14 in all. Dropping 8 leaves 6: the run of 5, the end
    // of line and the run of 6.
    file.resize(file.size() - 8); // in the middle row, after its first run
    // The header has to state the six bytes that remain; otherwise the file would be at odds with
    // its own header, which is a different case from codes that end early.
    PutU32(file, BitmapOffsets::ImageSize, 6);
    TBitmap bitmap;
    bitmap.LoadFromFile(folder_.Write("cut.bmp", file));
    for (int x = 0; x < 8; ++x) {
        // The bottom row was complete before the cut. The data ends before the top row, so that
        // row is expected in the colour of palette entry 0.
        EXPECT_EQ(bitmap.Pixel(x, 2), SamplePaletteColor(8, 5)) << x;
        EXPECT_EQ(bitmap.Pixel(x, 0), SamplePaletteColor(8, 0)) << x;
    }
}

TEST_F(BitmapLoad, BrokenFileRaisesAndKeepsThePicture) {
    // Each entry spoils one thing in an otherwise valid file. The height of 0x7FFFFFFF makes the
    // size of the pixel data overflow 32 bits. The height of -7, stored as 4294967289, asks for
    // rows from the top, which the format does not allow together with RLE.
    const BrokenFile cases[] = {
        {"empty", "info-24", [](Bytes& f) { f.clear(); }},
        {"no signature", "info-24", [](Bytes& f) { f[0] = 'X'; }},
        {"cut short", "info-8", [](Bytes& f) { f.pop_back(); }},
        {"width 0", "info-24", [](Bytes& f) { PutU32(f, BitmapOffsets::Width, 0); }},
        {"huge", "info-32", [](Bytes& f) { PutU32(f, BitmapOffsets::Height, 0x7FFFFFFF); }},
        {"top-down RLE", "info-rle4",
         [](Bytes& f) { PutU32(f, BitmapOffsets::Height, static_cast<std::uint32_t>(-7)); }},
    };
    const BitmapSample before = FindKind("info-4");
    TBitmap bitmap;
    // Loaded once, before the loop, and not again between the cases, so damage done by one failed
    // load would also show in the cases after it.
    bitmap.LoadFromFile(Write(before));
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = MakeBitmapFile(FindKind(c.kind));
        c.breakIt(file);
        const std::string path = folder_.Write("broken.bmp", file);
        try {
            bitmap.LoadFromFile(path);
            // ADD_FAILURE lets the function go on, unlike FAIL, so the picture is still checked
            // and the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& error) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix without scanning the rest of the message.
            EXPECT_EQ(error.Message().rfind("ビットマップが不正です: ", 0), 0u) << error.Message();
        }
        EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf4bit);
        ExpectPixelsOf(before, bitmap);
    }
}

TEST_F(BitmapLoad, MissingFileRaisesEFOpenError) {
    TBitmap bitmap;
    const std::string path = folder_.PathOf("missing.bmp");
    try {
        bitmap.LoadFromFile(path);
        FAIL() << "no exception";
    } catch (const EFOpenError& error) {
        // Looks for the quoted path together with the text after it, so a message that leaves out
        // the file name fails.
        EXPECT_NE(error.Message().find("\"" + path + "\" を開けません。"), std::string::npos)
            << error.Message();
    }
    EXPECT_EQ(bitmap.Width(), 0);
}

// LoadFromFile counts on this: GDI's RLE decoder stops at biSizeImage, even
// when the data says more is to come. The data ends at a page with no access.
TEST(GdiRleDecoder, StopsAtTheSizeGiven) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const DWORD page = system.dwPageSize;
    const std::unique_ptr<void, PagesFreer> pages(
        VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    auto* memory = static_cast<unsigned char*>(pages.get());
    DWORD oldProtection = 0;
    // With the second page closed, reading a single byte beyond the first page faults and so fails
    // the test.
    ASSERT_TRUE(VirtualProtect(memory + page, page, PAGE_NOACCESS, &oldProtection));
    const unsigned char tails[][4] = {
        {0, 200, 1, 2}, // absolute mode of 200 pixels with 2 of them left
        {10, 1, 0, 2},  // a run, then a delta without its offsets
        {10, 1, 10, 1}, // runs with no end-of-bitmap
    };
    // BITMAPINFO declares room for one colour, while an 8-bit bitmap has up to 256, so the header
    // is laid out here with a full table behind it.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    // CreateDIBSection does not make compressed bitmaps, so the section is created as BI_RGB, 16
    // by 4 pixels. The same header is switched to RLE8 afterwards to describe the source data.
    info.header = {sizeof(BITMAPINFOHEADER), 16, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(&info);
    void* bits = nullptr;
    const TGdiObject<HBITMAP> section(
        CreateDIBSection(nullptr, bitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_NE(section, nullptr);
    info.header.biCompression = BI_RLE8;
    info.header.biSizeImage = 4;
    for (const auto& tail : tails) {
        // Puts the last byte of the tail on the last readable byte. With pages of 4096 bytes the
        // data starts at 4092, and byte 4096 is out of bounds.
        unsigned char* data = memory + page - sizeof tail;
        std::copy(std::begin(tail), std::end(tail), data);
        // The result is not looked at: the codes are incomplete on purpose, and what counts is
        // that the call returns without a fault.
        SetDIBits(nullptr, section.get(), 0, 4, data, bitmapInfo, DIB_RGB_COLORS);
    }
}

TEST(Bitmap, StartsEmpty) {
    TBitmap bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice);
    EXPECT_EQ(bitmap.Handle(), nullptr);
    // The canvas has a device context even while there is no bitmap behind it.
    EXPECT_NE(bitmap.Canvas().Handle(), nullptr);
}

TEST(Bitmap, SizeGivenWhileEmptyMakesA24BitBlackPicture) {
    TBitmap bitmap;
    // One dimension alone makes no pixels. The bitmap stays pfDevice until width and height are
    // both above 0, and becomes 24-bit at that moment.
    bitmap.SetWidth(3);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice) << "still no pixels";
    bitmap.SetHeight(2);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    BITMAP info{};
    ASSERT_EQ(GetObject(bitmap.Handle(), sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, 24);
    EXPECT_EQ(bitmap.Pixel(2, 1), RGB(0, 0, 0));
    // Valid columns are 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(bitmap.Pixel(3, 0), EInvalidOperation);
    EXPECT_THROW(bitmap.SetWidth(-1), EInvalidOperation);
}

TEST_F(BitmapLoad, NewSizeKeepsTheTopLeftAndClearsTheRest) {
    const ResizeCase cases[] = {
        {"info-1", 13, 5}, {"info-4", 9, 2}, {"info-8", 7, 4}, {"info-16", 4, 6}, {"info-24", 8, 3},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const BitmapSample sample = FindKind(c.kind);
        TBitmap bitmap;
        // Halving the width and then setting it is what separates kept from cleared pixels. For
        // "info-1" the width goes to 6 and then to 13: columns 0 to 5 survive, and 6 to 12 must be
        // cleared although some held pixels before. A new case needs half its width to fit within
        // the sample, since kept pixels are looked up there.
        bitmap.LoadFromFile(Write(sample));
        // Narrower first, so that the grown area has held pixels before.
        bitmap.SetWidth(c.width / 2);
        bitmap.SetWidth(c.width);
        bitmap.SetHeight(c.height);
        EXPECT_EQ(bitmap.PixelFormat(), ExpectedFormat(sample));
        // Cleared pixels are zero bits. With a palette that means entry 0, whatever its colour;
        // without one it means black.
        const COLORREF cleared =
            sample.BitCount <= 8 ? SamplePaletteColor(sample.BitCount, 0) : RGB(0, 0, 0);
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                const bool kept = x < c.width / 2 && y < sample.Height;
                ASSERT_EQ(bitmap.Pixel(x, y), kept ? SampleColor(sample, x, y) : cleared)
                    << "(" << x << ", " << y << ")";
            }
        }
    }
}

TEST(Bitmap, AssignCopiesDeeply) {
    TBitmap original;
    original.SetWidth(4);
    original.SetHeight(3);
    original.Canvas().Brush().SetColor(RGB(10, 20, 30));
    original.Canvas().FillRect(TRect{0, 0, 4, 3});
    TBitmap copy;
    copy.Assign(original);
    // Repainting the original after the copy is what would expose shared pixels: the copy has to
    // keep the first colour.
    original.Canvas().Brush().SetColor(RGB(200, 100, 50));
    original.Canvas().FillRect(TRect{0, 0, 4, 3});
    EXPECT_EQ(copy.Width(), 4);
    EXPECT_EQ(copy.Height(), 3);
    EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_NE(copy.Handle(), original.Handle());
    EXPECT_EQ(copy.Pixel(3, 2), RGB(10, 20, 30));
    EXPECT_EQ(original.Pixel(3, 2), RGB(200, 100, 50));
    // Assigning an empty bitmap empties the target and takes it back to pfDevice, instead of
    // leaving the old picture.
    copy.Assign(TBitmap());
    EXPECT_EQ(copy.Width(), 0);
    EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pfDevice);
}

TEST_F(BitmapLoad, AssignKeepsThePalette) {
    const BitmapSample sample = FindKind("info-4");
    TBitmap original;
    original.LoadFromFile(Write(sample));
    TBitmap copy;
    copy.Assign(original);
    EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf4bit);
    // Comparing colours, not indexes, fails if the copy has the right pixels but another palette.
    ExpectPixelsOf(sample, copy);
}

TEST(Bitmap, StretchDrawFillsTheRectangleSmoothly) {
    TBitmap picture;
    picture.SetWidth(2);
    picture.SetHeight(2);
    const COLORREF colors[2][2] = {{RGB(255, 0, 0), RGB(0, 255, 0)},
                                   {RGB(0, 0, 255), RGB(255, 255, 0)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            picture.Canvas().Brush().SetColor(colors[y][x]);
            picture.Canvas().FillRect(TRect{x, y, x + 1, y + 1});
        }
    }
    TBitmap thumbnail;
    thumbnail.SetWidth(96);
    thumbnail.SetHeight(96);
    thumbnail.Canvas().Brush().SetColor(RGB(255, 255, 255));
    thumbnail.Canvas().FillRect(TRect{0, 0, 96, 96});
    // Right and bottom are exclusive, so the picture covers columns 16 to 79 and rows 8 to 87. The
    // white checks below sit just outside each edge, and the colour checks sit on the four corner
    // pixels inside.
    thumbnail.Canvas().StretchDraw(TRect{16, 8, 80, 88}, picture);
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(thumbnail.Pixel(0, 0), white);
    EXPECT_EQ(thumbnail.Pixel(15, 50), white);
    EXPECT_EQ(thumbnail.Pixel(80, 50), white);
    EXPECT_EQ(thumbnail.Pixel(50, 7), white);
    EXPECT_EQ(thumbnail.Pixel(50, 88), white);
    // Smooth scaling blends neighbouring colours, so even a corner may be slightly off its source
    // pixel; hence the tolerance of 16 per channel.
    EXPECT_TRUE(Near(thumbnail.Pixel(16, 8), colors[0][0], 16));
    EXPECT_TRUE(Near(thumbnail.Pixel(79, 8), colors[0][1], 16));
    EXPECT_TRUE(Near(thumbnail.Pixel(16, 87), colors[1][0], 16));
    EXPECT_TRUE(Near(thumbnail.Pixel(79, 87), colors[1][1], 16));
}

TEST(Bitmap, ScanLinesGiveWhatWasDrawnRowsFromTheTop) {
    const TBitmap empty;
    EXPECT_EQ(empty.ScanLines(), nullptr);
    EXPECT_EQ(empty.BitCount(), 0);
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.Canvas().Brush().SetColor(RGB(10, 20, 30));
    bitmap.Canvas().FillRect(TRect{1, 1, 3, 2});
    EXPECT_EQ(bitmap.BitCount(), 24);
    const unsigned char* rows = bitmap.ScanLines();
    ASSERT_NE(rows, nullptr);
    const Bytes top(rows, rows + 9);
    // Three pixels of 24 bits take 9 bytes, and DibRowSize rounds that up to 12, a multiple of
    // four. The second row therefore starts at 12, and the three padding bytes are left out of the
    // comparison.
    const Bytes bottom(rows + DibRowSize(3, 24), rows + DibRowSize(3, 24) + 9);
    EXPECT_EQ(top, Bytes(9, 0));
    // The rectangle starts at column 1, so the first pixel stays black. The two others are stored
    // as blue, green, red, which turns RGB(10, 20, 30) into 30, 20, 10.
    EXPECT_EQ(bottom, (Bytes{0, 0, 0, 30, 20, 10, 30, 20, 10}));
}

TEST(Bitmap, TakesSetDIBitsFromAPlugInsPicture) {
    const DibCase cases[] = {
        {"bottom-up, canvas first", false, false},
        {"bottom-up, handle first", false, true},
        {"top-down, canvas first", true, false},
        {"top-down, handle first", true, true},
    };
    // Two rows of three pixels, each row padded to 12 bytes; the first row in memory.
    const unsigned char bits[] = {
        0, 0, 255, 0,   255, 0,   255, 0,   0,   0, 0, 0, // red, green, blue
        0, 0, 0,   255, 255, 255, 128, 128, 128, 0, 0, 0, // black, white, grey
    };
    const COLORREF firstRow[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    const COLORREF secondRow[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128)};
    for (const DibCase& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFO info{};
        // The sign of the height gives the order of the rows: -2 says the first row in memory is
        // the top one, 2 says it is the bottom one.
        info.bmiHeader = {
            sizeof(BITMAPINFOHEADER), 3, c.topDown ? -2 : 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        TBitmap bitmap;
        bitmap.SetWidth(3);
        bitmap.SetHeight(2);
        HDC dc = nullptr;
        HBITMAP handle = nullptr;
        // C++ does not fix the order in which arguments are evaluated, so a caller writing both
        // calls inside SetDIBits may get either. GDI also wants the bitmap not to be selected into
        // a device context during the call, so both orders have to leave it free.
        if (c.handleFirst) {
            handle = bitmap.Handle();
            dc = bitmap.Canvas().Handle();
        } else {
            dc = bitmap.Canvas().Handle();
            handle = bitmap.Handle();
        }
        ASSERT_EQ(SetDIBits(dc, handle, 0, 2, bits, &info, DIB_RGB_COLORS), 2);
        const COLORREF* top = c.topDown ? firstRow : secondRow;
        const COLORREF* bottom = c.topDown ? secondRow : firstRow;
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(bitmap.Pixel(x, 0), top[x]) << x;
            EXPECT_EQ(bitmap.Pixel(x, 1), bottom[x]) << x;
        }
        // The canvas still draws on the same pixels afterwards.
        bitmap.Canvas().FillRect(TRect{0, 0, 1, 1});
        // The brush was given no colour and fills in white. This pixel was red or black before, so
        // the change is visible, and its neighbour shows that nothing else was touched.
        EXPECT_EQ(bitmap.Pixel(0, 0), RGB(255, 255, 255));
        EXPECT_EQ(bitmap.Pixel(1, 0), top[1]);
    }
}

// Rows a plug-in host handed over in a section: the bitmap's pixels are
// the section's, in either order of rows, and outlive the giver's handle.
TEST(Bitmap, TakesRowsWhereTheyLieInASection) {
    // CreateDIBSection needs an offset that is a multiple of four, so 18 is refused for a kind
    // that is taken at 16. The RLE and 565 samples are refused at a good offset, because of their
    // format.
    const struct {
        const char* kind;
        std::size_t offset;
        bool taken;
    } cases[] = {
        {"info-24", 16, true},
        {"top-down-info-24", 16, true},
        {"info-8", 4, true},
        {"top-down-info-1", 16, true},
        {"info-16", 16, true},
        {"info-rle8", 16, false},
        {"info-16-bitfields-565", 16, false},
        {"info-24", 18, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.offset));
        const BitmapSample sample = FindKind(c.kind);
        const Bytes file = MakeBitmapFile(sample);
        BitmapFileLayout layout;
        ASSERT_EQ(CheckBitmapFile(file.data(), file.size(), layout), BitmapFileError::None);
        SharedRows shared(&file[layout.PixelOffset], layout.PixelSize, c.offset);
        TBitmap bitmap;
        // Gives the bitmap a size of its own first, so that a refusal can be seen to leave it as
        // it was.
        bitmap.SetSize(2, 2);
        ASSERT_EQ(bitmap.LoadFromSection(shared.Section(), c.offset, file.data(), layout), c.taken);
        if (!c.taken) {
            EXPECT_EQ(bitmap.Width(), 2);
            EXPECT_EQ(bitmap.Height(), 2);
            continue;
        }
        EXPECT_EQ(bitmap.PixelFormat(), ExpectedFormat(sample));
        EXPECT_EQ(bitmap.BottomUp(), !sample.TopDown);
        ExpectPixelsOf(sample, bitmap);
        // Rows that change there change in the bitmap.
        std::memset(shared.Rows(), 0, layout.PixelSize);
        const COLORREF cleared =
            sample.BitCount <= 8 ? SamplePaletteColor(sample.BitCount, 0) : RGB(0, 0, 0);
        EXPECT_EQ(bitmap.Pixel(0, 0), cleared);
        // Puts the rows back before the giver lets go, so the comparison after Release has the
        // full picture to find.
        std::memcpy(shared.Rows(), &file[layout.PixelOffset], layout.PixelSize);
        shared.Release();
        ExpectPixelsOf(sample, bitmap);
        TBitmap copy;
        copy.Assign(bitmap);
        ExpectPixelsOf(sample, copy);
        // One row more than the section holds. Afterwards the rows run from the top whichever way
        // the section had them; the old last row is still in place and the new one is cleared.
        bitmap.SetSize(sample.Width, sample.Height + 1);
        EXPECT_FALSE(bitmap.BottomUp());
        for (int x = 0; x < sample.Width; ++x)
            EXPECT_EQ(bitmap.Pixel(x, sample.Height - 1), SampleColor(sample, x, sample.Height - 1));
        EXPECT_EQ(bitmap.Pixel(0, sample.Height), cleared);
    }
}

TEST(Bitmap, HandleGoesIntoAnImageListAfterDrawing) {
    TBitmap bitmap;
    bitmap.SetWidth(8);
    bitmap.SetHeight(8);
    bitmap.Canvas().Brush().SetColor(RGB(200, 30, 60));
    bitmap.Canvas().FillRect(TRect{0, 0, 8, 8});
    const std::unique_ptr<_IMAGELIST, ImageListDestroyer> images(
        ImageList_Create(8, 8, ILC_COLOR24, 1, 1));
    ASSERT_NE(images, nullptr);
    // GDI lets a bitmap be selected into one device context at a time, so adding it right after
    // drawing works only if the canvas is not holding it. The result is the index of the new
    // image, 0 for the first, or -1 on failure.
    EXPECT_EQ(ImageList_Add(images.get(), bitmap.Handle(), nullptr), 0);
    TBitmap drawn;
    drawn.SetWidth(8);
    drawn.SetHeight(8);
    EXPECT_TRUE(ImageList_Draw(images.get(), 0, drawn.Canvas().Handle(), 0, 0, ILD_NORMAL));
    EXPECT_EQ(drawn.Pixel(4, 4), RGB(200, 30, 60));
    // And the canvas takes the bitmap back.
    bitmap.Canvas().Brush().SetColor(RGB(1, 2, 3));
    bitmap.Canvas().FillRect(TRect{0, 0, 1, 1});
    EXPECT_EQ(bitmap.Pixel(0, 0), RGB(1, 2, 3));
}
