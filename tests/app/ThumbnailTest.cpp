// The thumbnails a listing draws, for every kind of picture a plug-in may
// hand over: each must be the one its picture read into a bitmap gives, and
// one many times the cell's size the average of all its pixels.
#include "graphics/Bitmap.h"
#include "ScanFixture.h"
#include "sysutils/SysUtils.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
// Bytes without a pattern, the same at every run.
class TNoise {
public:
    explicit TNoise(std::uint32_t seed) : state_(seed) {}
    unsigned Next(unsigned below) {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) % below;
    }
    unsigned char Byte() { return static_cast<unsigned char>(Next(256)); }

private:
    std::uint32_t state_;
};

std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

struct TKind {
    const char* name;
    int bits;
    int compression; // BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS
    bool topDown;
    std::vector<std::uint32_t> masks;
    int colorsUsed = 0; // a colour table shorter than the depth indexes
};

struct TSize {
    const char* file;
    int width;
    int height;
};

// Larger than the cell both ways, and smaller.
const TSize Sizes[] = {{"wide.dat", 161, 97}, {"tall.dat", 37, 130}, {"small.dat", 47, 31}};

// RLE rows from the bottom: runs, literal runs, skips, rows ended early and
// an early end of the picture, so that some pixels are never set.
std::vector<unsigned char> RleData(int bits, int width, int height, TNoise& noise) {
    std::vector<unsigned char> data;
    for (int y = 0; y < height - 2; ++y) {
        int x = 0;
        while (x < width) {
            const int left = width - x;
            const unsigned choice = noise.Next(10);
            if (choice == 0 && y % 3 == 1)
                break; // the rest of the row is never set
            if (choice == 1 && left > 6) {
                const int skip = 1 + static_cast<int>(noise.Next(5));
                data.insert(data.end(), {0, 2, static_cast<unsigned char>(skip), 0});
                x += skip;
            } else if (choice < 6 && left >= 3) {
                const int count = 3 + static_cast<int>(noise.Next(std::min(left, 40) - 2));
                data.insert(data.end(), {0, static_cast<unsigned char>(count)});
                const int bytes = bits == 8 ? count : (count + 1) / 2;
                for (int i = 0; i < bytes; ++i)
                    data.push_back(noise.Byte());
                if (bytes % 2)
                    data.push_back(0);
                x += count;
            } else {
                const int count = 1 + static_cast<int>(noise.Next(std::min(left, 60)));
                data.push_back(static_cast<unsigned char>(count));
                data.push_back(noise.Byte());
                x += count;
            }
        }
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

std::vector<unsigned char> PixelData(const TKind& kind, const TSize& size, TNoise& noise) {
    if (kind.compression == BI_RLE8 || kind.compression == BI_RLE4)
        return RleData(kind.bits, size.width, size.height, noise);
    const std::size_t stride = (static_cast<std::size_t>(size.width) * kind.bits + 31) / 32 * 4;
    std::vector<unsigned char> rows(stride * size.height);
    for (unsigned char& byte : rows)
        byte = noise.Byte();
    return rows;
}

std::map<std::string, std::string> AnswersFor(const TKind& kind, TNoise& noise) {
    std::map<std::string, std::string> answers = {{"filter", "*.dat"},
                                                  {"bits", std::to_string(kind.bits)},
                                                  {"compression", std::to_string(kind.compression)},
                                                  {"depth", std::to_string(kind.bits)}};
    if (kind.bits <= 8) {
        std::string palette;
        for (unsigned i = 0; i < (1u << kind.bits); ++i) {
            char entry[8];
            std::snprintf(entry, sizeof entry, "%06x", noise.Next(0x1000000));
            palette += (i ? "," : "") + std::string(entry);
        }
        answers["palette"] = palette;
    }
    if (!kind.masks.empty()) {
        std::vector<unsigned char> masks;
        for (std::uint32_t mask : kind.masks)
            for (int shift = 0; shift < 32; shift += 8)
                masks.push_back(static_cast<unsigned char>(mask >> shift));
        answers["masks"] = Hex(masks);
    }
    if (kind.colorsUsed)
        answers["header-colors"] = std::to_string(kind.colorsUsed);
    for (const TSize& size : Sizes) {
        const std::string file = size.file;
        answers["width@" + file] = std::to_string(size.width);
        answers["height@" + file] = std::to_string(kind.topDown ? -size.height : size.height);
        answers["pixel-data@" + file] = Hex(PixelData(kind, size, noise));
    }
    return answers;
}

struct Thumbnails : testing::Test, ScanFixture {
    // The first pixel where two images of the image list differ; empty when none does.
    std::string FirstDifference(int image, int other) {
        TBitmap one, two;
        Thumbnail(image, one);
        Thumbnail(other, two);
        for (int y = 0; y < one.Height(); ++y)
            for (int x = 0; x < one.Width(); ++x)
                if (one.Pixel(x, y) != two.Pixel(x, y)) {
                    char text[80];
                    std::snprintf(text, sizeof text, "(%d, %d): %06lx, not %06lx", x, y,
                                  one.Pixel(x, y), two.Pixel(x, y));
                    return text;
                }
        return "";
    }

    // The thumbnail of the file's picture as the open command reads it into
    // a bitmap, drawn into a white cell, put into the image list: its index.
    int ThumbnailOfItsBitmap(TSpi& spi, const std::string& name) {
        TBitmap picture;
        TSpi::PictureInfo info{};
        EXPECT_TRUE(
            window->LoadPicture(&spi, &picture, &info, TextToWide(pictures + "\\" + name), "*.dat"))
            << name;
        TBitmap cell;
        cell.SetSize(window->ImageList1->Width(), window->ImageList1->Height());
        cell.Canvas().Brush().SetColor(RGB(255, 255, 255));
        TRect rect;
        window->GetThumbnailRect(rect, &cell);
        cell.Canvas().FillRect(rect);
        window->GetThumbnailRect(rect, &picture);
        cell.Canvas().StretchDraw(rect, picture);
        return window->ImageList1->Add(cell.Handle(), nullptr);
    }
};
} // namespace

TEST_F(Thumbnails, EveryKindOfPictureGetsTheThumbnailOfItsPictureInABitmap) {
    const TKind kinds[] = {
        {"24 bits", 24, BI_RGB, false, {}},
        {"24 bits, top-down", 24, BI_RGB, true, {}},
        {"32 bits", 32, BI_RGB, false, {}},
        {"32 bits, top-down", 32, BI_RGB, true, {}},
        {"1 bit", 1, BI_RGB, false, {}},
        {"4 bits", 4, BI_RGB, false, {}},
        {"8 bits", 8, BI_RGB, false, {}},
        {"8 bits, top-down", 8, BI_RGB, true, {}},
        {"8 bits, 16 colours", 8, BI_RGB, false, {}, 16},
        {"16 bits", 16, BI_RGB, false, {}},
        {"16 bits, top-down", 16, BI_RGB, true, {}},
        {"16 bits, 5-6-5", 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}},
        {"32 bits, bit fields", 32, BI_BITFIELDS, false, {0xFF0000, 0xFF00, 0xFF}},
        {"32 bits, 10-10-10", 32, BI_BITFIELDS, true, {0x3FF00000, 0xFFC00, 0x3FF}},
        {"RLE8", 8, BI_RLE8, false, {}},
        {"RLE4", 4, BI_RLE4, false, {}},
    };
    TestPlugin& plugin = Plugin("any.spi", {{"filter", "*.dat"}});
    for (const TSize& size : Sizes)
        Picture(size.file, {1});
    MakeWindow();
    ChooseEntry("*.dat");
    TSpi spi(nullptr);
    spi.LoadSpi(plugin.Path());
    TNoise noise(12345);
    for (const TKind& kind : kinds) {
        plugin.SetAnswers(AnswersFor(kind, noise));
        // The files are unchanged: without this the listing would show the kept thumbnails.
        window->mnuOption_cache_emptyClick(nullptr);
        if (window->ListView1->ItemCount() == 0)
            Select(pictures);
        else
            window->mnuView_readClick(nullptr);
        ASSERT_EQ(window->ListView1->ItemCount(), 3) << kind.name;
        for (int i = 0; i < 3; ++i) {
            const TListItem* item = window->ListView1->Items(i);
            const int reference = ThumbnailOfItsBitmap(spi, item->Caption());
            EXPECT_EQ(FirstDifference(item->ImageIndex(), reference), "")
                << kind.name << ", " << item->Caption();
        }
    }
}

// Halftoning samples a picture many times its cell's size: it would show some
// of these rows and skip the others.
TEST_F(Thumbnails, APictureManyTimesItsCellShowsTheAverageOfAllItsRows) {
    const int width = 960, height = 720;
    std::string rows;
    for (int y = 0; y < height; ++y)
        rows += y % 2 ? ",ffffff" : ",000000";
    Plugin("any.spi", {{"filter", "*.dat"},
                       {"width", std::to_string(width)},
                       {"height", std::to_string(height)},
                       {"rowcolors", rows.substr(1)}});
    Picture("stripes.dat", {1});
    MakeWindow();
    ChooseEntry("*.dat");
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 1);
    TBitmap thumbnail;
    Thumbnail(window->ListView1->Items(0)->ImageIndex(), thumbnail);
    TRect rect;
    window->GetThumbnailRect(rect, width, height);
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x) {
            const COLORREF pixel = thumbnail.Pixel(x, y);
            for (const int channel : {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)})
                ASSERT_TRUE(channel == 127 || channel == 128)
                    << "(" << x << ", " << y << "): " << std::hex << pixel;
        }
}
