#include "ReducedPicture.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include <algorithm>
#include <array>
#include <cstdint>

namespace {
// A picture is reduced from this many times its rectangle's side on.
constexpr int kReducedFrom = 2;

using TColours = std::array<std::array<unsigned char, 3>, 256>;

// The picture pixels one pixel of the result covers along a side, which
// have `inputs` pixels to give `outputs`. Weights count in 1/outputs of a
// picture pixel: each pixel between first and last weighs outputs, and the
// pixels of one span weigh inputs in all.
struct TSpan {
    int first;
    int last; // inclusive; first when the side is not reduced
    std::uint32_t firstWeight;
    std::uint32_t lastWeight; // 0 when last is first
};

std::vector<TSpan> Spans(int inputs, int outputs) {
    std::vector<TSpan> spans(static_cast<std::size_t>(outputs));
    for (int i = 0; i < outputs; ++i) {
        const std::int64_t start = std::int64_t(i) * inputs;
        const std::int64_t end = start + inputs;
        TSpan& span = spans[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(start / outputs);
        span.last = static_cast<int>((end - 1) / outputs);
        if (span.first == span.last) {
            span.firstWeight = static_cast<std::uint32_t>(inputs);
            span.lastWeight = 0;
        } else {
            span.firstWeight =
                static_cast<std::uint32_t>((span.first + 1) * std::int64_t(outputs) - start);
            span.lastWeight = static_cast<std::uint32_t>(end - span.last * std::int64_t(outputs));
        }
    }
    return spans;
}

bool PlainThirtyTwo(const BitmapFileLayout& layout) {
    return layout.Compression == BitmapCompression::Rgb ||
           (layout.RedMask == 0xFF0000 && layout.GreenMask == 0xFF00 && layout.BlueMask == 0xFF);
}

bool ReadsRows(const BitmapFileLayout& layout) {
    switch (layout.BitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        return layout.Compression == BitmapCompression::Rgb;
    case 32:
        return PlainThirtyTwo(layout);
    default:
        return false;
    }
}

// Whether the rows lie where the layout says, each long enough for its pixels.
bool RowsFit(const BitmapFileLayout& layout) {
    const std::uint64_t pixelBytes = (std::uint64_t(layout.Width) * layout.BitCount + 7) / 8;
    return layout.RowSize >= pixelBytes &&
           std::uint64_t(layout.RowSize) * std::uint64_t(layout.Height) <= layout.PixelSize &&
           (layout.BitCount > 8 ||
            ((layout.PaletteEntrySize == 3 || layout.PaletteEntrySize == 4) &&
             layout.PaletteCount <= 256));
}

// Blue, green and red of each index; those the table leaves out are black.
TColours ColoursOf(const BitmapFileLayout& layout, const unsigned char* info) {
    TColours colours{};
    for (std::size_t i = 0; i < layout.PaletteCount; ++i) {
        const unsigned char* entry = info + layout.PaletteOffset + i * layout.PaletteEntrySize;
        colours[i] = {entry[0], entry[1], entry[2]};
    }
    return colours;
}

// Pixel i of a row of Bytes a pixel, blue first.
template <std::size_t Bytes> struct TTrueColour {
    const unsigned char* operator()(const unsigned char* row, int i) const {
        return row + static_cast<std::size_t>(i) * Bytes;
    }
};

// Pixels of Bits bits, the first in the high bits of a byte.
template <unsigned Bits> struct TIndexed {
    const TColours& colours;
    const unsigned char* operator()(const unsigned char* row, int i) const {
        const auto bit = static_cast<unsigned>(i) * Bits;
        const unsigned index = (row[bit / 8] >> (8 - Bits - bit % 8)) & ((1u << Bits) - 1);
        return colours[index].data();
    }
};

// The row's weighted sums of each channel over each column's span, blue first.
template <class TPixel>
void SumRow(const unsigned char* row, const TPixel& pixel, const std::vector<TSpan>& columns,
            std::uint32_t outputs, std::uint32_t* sums) {
    for (const TSpan& span : columns) {
        std::uint32_t inner[3] = {};
        for (int i = span.first + 1; i < span.last; ++i) {
            const unsigned char* p = pixel(row, i);
            inner[0] += p[0];
            inner[1] += p[1];
            inner[2] += p[2];
        }
        const unsigned char* first = pixel(row, span.first);
        const unsigned char* last = pixel(row, span.last);
        for (int c = 0; c < 3; ++c)
            *sums++ = inner[c] * outputs + first[c] * span.firstWeight + last[c] * span.lastWeight;
    }
}

// The picture's rows averaged into rows of width x height, 24 bits, from the top.
template <class TPixel>
void Average(const BitmapFileLayout& layout, const unsigned char* pixels, const TPixel& pixel,
             int width, int height, std::size_t stride, unsigned char* out) {
    const std::vector<TSpan> columns = Spans(layout.Width, width);
    const std::vector<TSpan> rows = Spans(layout.Height, height);
    const std::size_t channels = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint32_t> sums(channels);
    std::vector<std::uint64_t> totals(channels);
    // A row shared by two spans is summed once.
    int summed = -1;
    const std::uint64_t whole = std::uint64_t(layout.Width) * std::uint64_t(layout.Height);
    for (int y = 0; y < height; ++y) {
        const TSpan& span = rows[static_cast<std::size_t>(y)];
        std::fill(totals.begin(), totals.end(), 0);
        for (int j = span.first; j <= span.last; ++j) {
            if (j != summed) {
                const int stored = layout.TopDown ? j : layout.Height - 1 - j;
                SumRow(pixels + static_cast<std::size_t>(stored) * layout.RowSize, pixel, columns,
                       static_cast<std::uint32_t>(width), sums.data());
                summed = j;
            }
            const std::uint64_t weight = j == span.first  ? span.firstWeight
                                         : j == span.last ? span.lastWeight
                                                          : std::uint64_t(height);
            for (std::size_t c = 0; c < channels; ++c)
                totals[c] += sums[c] * weight;
        }
        unsigned char* target = out + static_cast<std::size_t>(y) * stride;
        for (std::size_t c = 0; c < channels; ++c)
            target[c] = static_cast<unsigned char>((totals[c] + whole / 2) / whole);
    }
}

// A bitmap's pixels as a checked picture's, its colour table at the start of
// an information block of nothing else.
BitmapFileLayout LayoutOf(const TBitmap& bitmap) {
    BitmapFileLayout layout;
    layout.Width = bitmap.Width();
    layout.Height = bitmap.Height();
    layout.TopDown = !bitmap.BottomUp();
    layout.BitCount = static_cast<std::uint16_t>(bitmap.BitCount());
    layout.RowSize = DibRowSize(layout.Width, layout.BitCount);
    layout.PixelSize = layout.RowSize * static_cast<std::size_t>(layout.Height);
    layout.PaletteCount = bitmap.Palette().size();
    layout.PaletteEntrySize = sizeof(RGBQUAD);
    return layout;
}
} // namespace

bool TReducedPicture::Reduces(const BitmapFileLayout& layout, int width, int height) {
    if (width <= 0 || height <= 0 || layout.Width < width || layout.Height < height)
        return false;
    if (layout.Width < kReducedFrom * width && layout.Height < kReducedFrom * height)
        return false;
    return ReadsRows(layout);
}

bool TReducedPicture::Reduce(const BitmapFileLayout& layout, const unsigned char* info,
                             const unsigned char* pixels, int width, int height) {
    header_ = BITMAPINFOHEADER{};
    rows_ = {};
    if (!pixels || (layout.BitCount <= 8 && !info) || !Reduces(layout, width, height) ||
        !RowsFit(layout))
        return false;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    rows_.resize(stride * static_cast<std::size_t>(height));
    const TColours colours = ColoursOf(layout, info);
    switch (layout.BitCount) {
    case 1:
        Average(layout, pixels, TIndexed<1>{colours}, width, height, stride, rows_.data());
        break;
    case 4:
        Average(layout, pixels, TIndexed<4>{colours}, width, height, stride, rows_.data());
        break;
    case 8:
        Average(layout, pixels, TIndexed<8>{colours}, width, height, stride, rows_.data());
        break;
    case 24:
        Average(layout, pixels, TTrueColour<3>{}, width, height, stride, rows_.data());
        break;
    default:
        Average(layout, pixels, TTrueColour<4>{}, width, height, stride, rows_.data());
    }
    header_.biSize = sizeof header_;
    header_.biWidth = width;
    header_.biHeight = -height;
    header_.biPlanes = 1;
    header_.biBitCount = 24;
    header_.biCompression = BI_RGB;
    return true;
}

void TReducedPicture::Draw(TCanvas& canvas, const TRect& rect) const {
    canvas.StretchDraw(rect, Info(), Pixels(), Width(), Height());
}

void TReducedPicture::StretchDraw(TCanvas& canvas, const TRect& rect,
                                  const BitmapFileLayout& layout, const unsigned char* info,
                                  const unsigned char* pixels) {
    TReducedPicture reduced;
    if (reduced.Reduce(layout, info, pixels, rect.Width(), rect.Height()))
        reduced.Draw(canvas, rect);
    else
        canvas.StretchDraw(rect, reinterpret_cast<const BITMAPINFO*>(info), pixels, layout.Width,
                           layout.Height);
}

void TReducedPicture::StretchDraw(TCanvas& canvas, const TRect& rect, TBitmap& source) {
    const BitmapFileLayout layout = LayoutOf(source);
    const auto* palette = reinterpret_cast<const unsigned char*>(source.Palette().data());
    TReducedPicture reduced;
    // Its rows are flushed only for a picture that is reduced.
    if (Reduces(layout, rect.Width(), rect.Height()) &&
        reduced.Reduce(layout, palette, source.ScanLines(), rect.Width(), rect.Height()))
        reduced.Draw(canvas, rect);
    else
        canvas.StretchDraw(rect, source);
}
