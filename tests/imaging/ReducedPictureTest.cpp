// Pictures much larger than their thumbnail, averaged into it before they are
// drawn, against the area average worked out here pixel by pixel.
#include "graphics/Bitmap.h"
#include "graphics/BitmapFileFormat.h"
#include "ReducedPicture.h"
#include "SharedRows.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Bytes without a pattern, the same at every run.
class TNoise {
public:
    // Pictures follow from the seed and from the number of bytes drawn before them, so a case
    // added in the middle of the table changes the noise of those after it.
    explicit TNoise(std::uint32_t seed) : state_(seed) {}
    unsigned char Byte() {
        // A linear congruential step, modulo 2^32 through unsigned overflow. Byte takes bits 16 to
        // 23, because the lowest bits of such a generator repeat after a few steps.
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<unsigned char>(state_ >> 16);
    }

private:
    std::uint32_t state_;
};

// Bytes in pages of their own with no access on either side, laid against
// the end of the pages or against their start, so that a read past either
// end of the block faults.
class TGuardedBlock {
public:
    // Rounds size up to whole pages and adds a page without access on each side. For 5000 bytes
    // inner is 8192 and 16384 are allocated; against the end the block starts 3192 bytes into the
    // inner pages, so its last byte touches the guard page. One placement is exact at one side
    // only, which is why the test uses both.
    TGuardedBlock(std::size_t size, bool againstEnd) {
        const std::size_t page = 4096;
        const std::size_t inner = (size + page - 1) / page * page;
        base_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, inner + 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
        DWORD old = 0;
        VirtualProtect(base_ + page, inner, PAGE_READWRITE, &old);
        bytes_ = base_ + page + (againstEnd ? inner - size : 0);
    }
    TGuardedBlock(const TGuardedBlock&) = delete;
    TGuardedBlock& operator=(const TGuardedBlock&) = delete;
    // MEM_RELEASE wants the address VirtualAlloc returned and a size of 0, so base_ is kept beside
    // bytes_.
    ~TGuardedBlock() { VirtualFree(base_, 0, MEM_RELEASE); }
    unsigned char* Bytes() const { return bytes_; }

private:
    unsigned char* base_;
    unsigned char* bytes_;
};

struct TCase {
    const char* name;
    int bits;
    bool topDown;
    int width;
    int height;
    int rectWidth;
    int rectHeight;
    // Whether the picture's own rows are to be averaged. In the table that is so where neither
    // side is smaller than the rectangle's, at least one is twice as long, and the format is
    // neither 16 bits nor 10-10-10.
    bool reduced;
    DWORD compression = BI_RGB;
    const std::uint32_t* masks = nullptr; // of bit fields
    int colours = 0;                      // entries of the colour table; 0: all the depth indexes
    bool copyReduced = false;             // its copy in a bitmap is, where its rows are not
};

// A picture of noise, its information block and rows as a plug-in hands them over.
struct TPicture {
    std::vector<unsigned char> info;
    std::vector<unsigned char> rows;
    BitmapFileLayout layout;

    // Builds header, masks, colour table and rows in the order a DIB has them, then lets
    // CheckBitmapInfo fill layout, on which Colour and the tests rely.
    TPicture(const TCase& c, TNoise& noise) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = c.width;
        // A negative height is how a DIB says that its first row is the top one.
        header.biHeight = c.topDown ? -c.height : c.height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(c.bits);
        header.biCompression = c.compression;
        header.biClrUsed = static_cast<DWORD>(c.colours);
        const int entries = c.bits <= 8 ? (c.colours ? c.colours : 1 << c.bits) : 0;
        // 4 bits give 40 + 16 * 4 = 104 bytes, 32 bits with fields 40 + 12 = 52.
        info.resize(sizeof header + (c.compression == BI_BITFIELDS ? 12 : 0) + entries * 4);
        std::memcpy(info.data(), &header, sizeof header);
        if (c.compression == BI_BITFIELDS)
            std::memcpy(info.data() + sizeof header, c.masks, 12);
        // The colour table is the tail of the block; without entries the loop does not run.
        for (std::size_t i = info.size() - entries * 4; i < info.size(); ++i)
            info[i] = noise.Byte();
        const std::size_t stride = DibRowSize(c.width, c.bits);
        // The padding at the end of the rows is filled with noise too, so that code which takes it
        // for pixels gets a wrong average.
        rows.resize(stride * c.height);
        for (unsigned char& byte : rows)
            byte = noise.Byte();
        // Indices the table has, so that every pixel has a colour of its own.
        if (c.bits == 8)
            for (unsigned char& index : rows)
                index = static_cast<unsigned char>(index % entries);
        // EXPECT and not ASSERT, which returns from the function and so cannot be used in a
        // constructor.
        EXPECT_EQ(CheckBitmapInfo(info.data(), info.size(), rows.size(), layout),
                  BitmapFileError::None)
            << c.name;
    }

    // Pixel (x, y), y from the top, as the rows give it.
    COLORREF Colour(int x, int y) const {
        // In a bottom-up picture of 301 rows, y = 0 is stored row 300.
        const int stored = layout.TopDown ? y : layout.Height - 1 - y;
        const unsigned char* row = rows.data() + stored * layout.RowSize;
        if (layout.BitCount > 8) {
            // Right for 24 bits and for 32 bits with blue in the lowest byte. The 16-bit and
            // 10-10-10 cases do not get here, as ExpectDrawing asks for colours only where the
            // rows are reduced.
            const unsigned char* pixel = row + x * (layout.BitCount / 8);
            return RGB(pixel[2], pixel[1], pixel[0]);
        }
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 gives bit 12:
        // byte 1, shift 0, the low half. At 1 bit, x = 10 gives byte 1 and shift 5. At 8 bits the
        // shift is 0 and the mask keeps the whole byte.
        const int bit = x * layout.BitCount;
        const int index =
            (row[bit / 8] >> (8 - layout.BitCount - bit % 8)) & ((1 << layout.BitCount) - 1);
        const unsigned char* entry = info.data() + layout.PaletteOffset + 4 * index;
        return RGB(entry[2], entry[1], entry[0]);
    }
};

// Pixel (x, y) of a picture of pictureWidth x pictureHeight averaged into
// width x height: each of its pixels (colourAt(x, y)) weighed by the area of
// it that the pixel covers.
template <class F>
COLORREF Averaged(F&& colourAt, int pictureWidth, int pictureHeight, int x, int y, int width,
                  int height) {
    // The pixel's area in picture coordinates. With 401 columns into 96, scaleX is about 4.177, so
    // x = 0 takes columns 0 to 3 whole and 0.177 of column 4, and x = 1 takes the rest of column
    // 4.
    const double scaleX = double(pictureWidth) / width, scaleY = double(pictureHeight) / height;
    const double left = x * scaleX, right = (x + 1) * scaleX;
    const double top = y * scaleY, bottom = (y + 1) * scaleY;
    double sum[3] = {};
    // Truncation starts at the first row touched, even partly. The test against pictureHeight
    // matters at the last row, where rounding may put bottom a little past the picture.
    for (int sy = int(top); sy < bottom && sy < pictureHeight; ++sy) {
        const double h = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
        for (int sx = int(left); sx < right && sx < pictureWidth; ++sx) {
            const double w = std::min<double>(sx + 1, right) - std::max<double>(sx, left);
            const COLORREF colour = colourAt(sx, sy);
            sum[0] += GetRValue(colour) * w * h;
            sum[1] += GetGValue(colour) * w * h;
            sum[2] += GetBValue(colour) * w * h;
        }
    }
    // The weights w * h add up to this area, so dividing by it gives the mean.
    const double area = scaleX * scaleY;
    return RGB(std::lround(sum[0] / area), std::lround(sum[1] / area), std::lround(sum[2] / area));
}

// The rectangles start at (2, 3) and measure 96 x 96 at most, so they end by column 98 and row 99
// and leave white on every side.
void MakeWhite(TBitmap& cell) {
    cell.SetSize(100, 100);
    cell.Canvas().Brush().SetColor(RGB(255, 255, 255));
    cell.Canvas().FillRect(TRect{0, 0, 100, 100});
}

// The largest difference in one channel. The channel values are promoted to int, so the
// subtraction may go negative before abs.
int Distance(COLORREF one, COLORREF other) {
    return std::max({std::abs(GetRValue(one) - GetRValue(other)),
                     std::abs(GetGValue(one) - GetGValue(other)),
                     std::abs(GetBValue(one) - GetBValue(other))});
}

// The first pixel of the rectangle farther than tolerance from what expected
// gives it; empty when none is.
template <class F>
std::string FirstDifference(const TBitmap& cell, const TRect& rect, int tolerance, F&& expected) {
    for (int y = 0; y < rect.Height(); ++y)
        for (int x = 0; x < rect.Width(); ++x) {
            const COLORREF drawn = cell.Pixel(rect.Left + x, rect.Top + y);
            const COLORREF wanted = expected(x, y);
            if (Distance(drawn, wanted) > tolerance) {
                char text[80];
                // A COLORREF holds blue in its high byte, so the digits read as blue, green, red.
                std::snprintf(text, sizeof text, "(%d, %d): %06lx, not %06lx", x, y, drawn, wanted);
                return text;
            }
        }
    return "";
}

// Checks a drawing of the picture into rect of the cell: the average of its
// pixels (colourAt) when reduced, else what halftoned gives.
template <class F>
void ExpectDrawing(const TCase& c, const TBitmap& cell, const TRect& rect, bool reduced,
                   const TBitmap& halftoned, F&& colourAt, const std::string& what) {
    // A tolerance of 1 allows for rounding that differs from the double arithmetic here. A drawing
    // that is not reduced has to match exactly, since both go through the same stretching.
    if (reduced) {
        EXPECT_EQ(FirstDifference(cell, rect, 1,
                                  [&](int x, int y) {
                                      return Averaged(colourAt, c.width, c.height, x, y,
                                                      c.rectWidth, c.rectHeight);
                                  }),
                  "")
            << c.name << ", " << what;
    } else {
        EXPECT_EQ(FirstDifference(
                      cell, rect, 0,
                      [&](int x, int y) { return halftoned.Pixel(rect.Left + x, rect.Top + y); }),
                  "")
            << c.name << ", " << what << ": halftoned as before";
    }
    // One pixel just left, one just right and one just below the rectangle show whether the
    // drawing spilled over its edges.
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(cell.Pixel(rect.Left - 1, rect.Top), white) << c.name << ", " << what;
    EXPECT_EQ(cell.Pixel(rect.Right, rect.Bottom - 1), white) << c.name << ", " << what;
    EXPECT_EQ(cell.Pixel(rect.Left, rect.Bottom), white) << c.name << ", " << what;
}

// Masks stand in the order red, green, blue, as BI_BITFIELDS wants them. kPlain describes the
// layout that 32 bits have without masks, k565 gives green 6 bits, and k101010 has channels wider
// than a byte.
const std::uint32_t kPlain[3] = {0xFF0000, 0xFF00, 0xFF};
const std::uint32_t k565[3] = {0xF800, 0x07E0, 0x001F};
const std::uint32_t k101010[3] = {0x3FF00000, 0xFFC00, 0x3FF};

// clang-format off
const TCase Cases[] = {
    {"24 bits", 24, false, 401, 301, 96, 72, true},
    {"24 bits, top-down", 24, true, 401, 301, 96, 72, true},
    {"32 bits", 32, false, 397, 283, 96, 68, true},
    {"32 bits, top-down", 32, true, 397, 283, 96, 68, true},
    {"32 bits, bit fields", 32, false, 300, 300, 96, 96, true, BI_BITFIELDS, kPlain},
    {"8 bits", 8, false, 255, 333, 73, 96, true},
    {"8 bits, top-down", 8, true, 255, 333, 73, 96, true},
    {"8 bits, 16 colours", 8, false, 255, 333, 73, 96, true, BI_RGB, {}, 16},
    {"4 bits", 4, false, 401, 300, 96, 72, true},
    {"4 bits, top-down", 4, true, 333, 251, 96, 72, true},
    {"1 bit", 1, false, 403, 300, 96, 72, true},
    {"1 bit, top-down", 1, true, 403, 300, 96, 72, true},
    {"twice the rectangle", 24, false, 192, 144, 96, 72, true},
    {"twice its width alone", 24, false, 192, 100, 96, 72, true},
    {"one pixel wide", 24, false, 1, 500, 1, 96, true},
    {"three rows", 32, true, 999, 3, 96, 1, true},
    {"a side smaller than the rectangle", 24, false, 400, 60, 96, 72, false},
    {"just under twice", 24, false, 191, 143, 96, 72, false},
    {"as large as the rectangle", 24, false, 96, 72, 96, 72, false},
    {"16 bits", 16, false, 400, 300, 96, 72, false},
    {"16 bits, 5-6-5", 16, false, 400, 300, 96, 72, false, BI_BITFIELDS, k565, 0, true},
    {"32 bits, 10-10-10", 32, false, 400, 300, 96, 72, false, BI_BITFIELDS, k101010, 0, true},
};
// clang-format on
} // namespace

TEST(ReducedPicture, AveragesPicturesMuchLargerThanTheRectangleAndLeavesTheOthers) {
    TNoise noise(2024);
    for (const TCase& c : Cases) {
        const TPicture picture(c, noise);
        // The decision is checked apart from the drawing, so a wrong choice is told from a wrong
        // average.
        EXPECT_EQ(TReducedPicture::Reduces(picture.layout, c.rectWidth, c.rectHeight), c.reduced)
            << c.name;
        const TRect rect{2, 3, 2 + c.rectWidth, 3 + c.rectHeight};
        TBitmap cell, halftoned;
        for (TBitmap* bitmap : {&cell, &halftoned})
            MakeWhite(*bitmap);
        TReducedPicture::StretchDraw(cell.Canvas(), rect, picture.layout, picture.info.data(),
                                     picture.rows.data());
        // The reference for pictures that are not reduced: the canvas's own stretching of the same
        // rows into an equally white cell.
        halftoned.Canvas().StretchDraw(rect,
                                       reinterpret_cast<const BITMAPINFO*>(picture.info.data()),
                                       picture.rows.data(), c.width, c.height);
        ExpectDrawing(
            c, cell, rect, c.reduced, halftoned, [&](int x, int y) { return picture.Colour(x, y); },
            "rows");
    }
}

// A bitmap keeps 1, 4, 8 and 24 bits as the rows have them, 16 bits of
// 5-5-5, and makes 32 bits of bit fields.
TEST(ReducedPicture, AveragesBitmapsAsTheirRows) {
    TNoise noise(99);
    for (const TCase& c : Cases) {
        const TPicture picture(c, noise);
        TBitmap copy;
        ASSERT_TRUE(copy.LoadFromDib(picture.info.data(), picture.layout, picture.rows.data()))
            << c.name;
        const TRect rect{2, 3, 2 + c.rectWidth, 3 + c.rectHeight};
        TBitmap cell, halftoned;
        for (TBitmap* bitmap : {&cell, &halftoned})
            MakeWhite(*bitmap);
        TReducedPicture::StretchDraw(cell.Canvas(), rect, copy);
        halftoned.Canvas().StretchDraw(rect, copy);
        // The expected colours come from the copy, not from picture.Colour: the copy may hold
        // another format than the rows, and it is the copy that is drawn. This is also why
        // copyReduced counts here.
        ExpectDrawing(
            c, cell, rect, c.reduced || c.copyReduced, halftoned,
            [&](int x, int y) { return copy.Pixel(x, y); }, "bitmap");
        // The rows kept where a plug-in host left them, in their own order;
        // bit fields are always copied.
        const SharedRows rows(picture.rows.data(), picture.rows.size(), 16);
        TBitmap inPlace, drawn;
        // False means the rows cannot be used in place, so there is nothing to compare for this
        // case.
        if (!inPlace.LoadFromSection(rows.Section(), 16, picture.info.data(), picture.layout))
            continue;
        MakeWhite(drawn);
        TReducedPicture::StretchDraw(drawn.Canvas(), rect, inPlace);
        // Tolerance 0: where the rows lie and in which order must not change a single pixel.
        EXPECT_EQ(FirstDifference(
                      drawn, rect, 0,
                      [&](int x, int y) { return cell.Pixel(rect.Left + x, rect.Top + y); }),
                  "")
            << c.name << ", rows in place";
    }
}

// A read outside the rows hits a guard page and ends in an access violation, so the test needs no
// expectation of its own for it.
TEST(ReducedPicture, ReadsNothingOutsideTheRows) {
    TNoise noise(7);
    for (const TCase& c : Cases) {
        // Reduce is only asked for pictures it accepts, as the ASSERT below needs it to succeed.
        if (!c.reduced)
            continue;
        const TPicture picture(c, noise);
        for (const bool againstEnd : {false, true}) {
            const TGuardedBlock rows(picture.rows.size(), againstEnd);
            std::memcpy(rows.Bytes(), picture.rows.data(), picture.rows.size());
            TReducedPicture reduced;
            ASSERT_TRUE(reduced.Reduce(picture.layout, picture.info.data(), rows.Bytes(),
                                       c.rectWidth, c.rectHeight))
                << c.name;
            EXPECT_EQ(reduced.Width(), c.rectWidth) << c.name;
            EXPECT_EQ(reduced.Height(), c.rectHeight) << c.name;
        }
    }
}

// Starts from the honest layout of a 24-bit picture of 401 x 301 and falsifies one property at a
// time, leaving the rows as they are.
TEST(ReducedPicture, RefusesALayoutWhoseRowsDoNotFitItsBlock) {
    TNoise noise(11);
    const TPicture picture(Cases[0], noise);
    struct {
        // The second lie sets 1202 bytes a row where 401 pixels need 1203. Such rows still fit the
        // block, so only a check of the row against the width finds it.
        const char* name;
        void (*lie)(BitmapFileLayout&);
    } const lies[] = {
        {"a byte fewer than the rows", [](BitmapFileLayout& l) { --l.PixelSize; }},
        {"rows shorter than their pixels",
         [](BitmapFileLayout& l) { l.RowSize = l.Width * 3 - 1; }},
        {"more rows than the block holds", [](BitmapFileLayout& l) { ++l.Height; }},
        {"a colour table beyond 256 entries",
         [](BitmapFileLayout& l) {
             l.BitCount = 8;
             l.RowSize = DibRowSize(l.Width, 8);
             l.PaletteEntrySize = 4;
             // One more than an 8-bit index can reach. The information block of this picture has
             // no colour table at all, so reading one on the layout's word would leave the block.
             l.PaletteCount = 257;
         }},
    };
    for (const auto& lie : lies) {
        // A fresh copy each time, so the lies do not add up.
        BitmapFileLayout layout = picture.layout;
        lie.lie(layout);
        TReducedPicture reduced;
        EXPECT_FALSE(reduced.Reduce(layout, picture.info.data(), picture.rows.data(), 96, 72))
            << lie.name;
        // A refusal leaves the object empty, with no size that a caller could take for a picture.
        EXPECT_EQ(reduced.Width(), 0) << lie.name;
        EXPECT_EQ(reduced.Height(), 0) << lie.name;
    }
}
