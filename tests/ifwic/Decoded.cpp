/*
 * Calls the plug-in and turns the picture it hands out into copies that can be read pixel by
 * pixel. Both constructors pass their answer and two handles to take, which copies the header,
 * colour table and rows out of the blocks. From then on pixel works on those copies alone, undoing
 * row order, padding and palette. showsOverWhite builds on it to compare a whole picture with the
 * expected one.
 */
#include "Decoded.h"
#include "PictureBlocks.h"
#include "SpiPlugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Adding 127 rounds to the nearest value. Black at alpha 128 gives (0 + 32385 + 127) / 255 = 127;
// alpha 0 gives 255 and alpha 255 the colour unchanged.
int overWhite(BYTE colour, BYTE alpha) {
    return (colour * alpha + 255 * (255 - alpha) + 127) / 255;
}

} // namespace

int pictureInfoOf(const PictureInput& input, SusiePictureInfo& info) {
    return SpiPlugin::loaded().getPictureInfo(input.buf(), input.len(), input.flag(), &info);
}

Decoded::Decoded(const PictureInput& input, SusieProgressCallback progress, long data) {
    // Both handles start as null, so a call that fails without writing them counts as having
    // handed out nothing.
    HLOCAL info = nullptr;
    HLOCAL rows = nullptr;
    const int answer = SpiPlugin::loaded().getPicture(input.buf(), input.len(), input.flag(),
                                                       &info, &rows, progress, data);
    take(answer, info, rows);
}

Decoded::Decoded(SusieGetPicture call, const PictureInput& input) {
    HLOCAL info = nullptr;
    HLOCAL rows = nullptr;
    const int answer = call(input.buf(), input.len(), input.flag(), &info, &rows, nullptr, 0);
    take(answer, info, rows);
}

void Decoded::take(int answer, HLOCAL info, HLOCAL rows) {
    result_ = answer;
    // Noted whatever the answer was, so that a test can catch a handle given out along with an
    // error.
    handedOut_ = info || rows;
    const TPictureBlocks blocks(info, rows);
    // A longer header is cut to the 40 bytes of the copy; a shorter block leaves the rest of it
    // zero.
    if (blocks.Info())
        std::memcpy(&header_copy_, blocks.Info(), std::min(blocks.InfoSize(), sizeof header_copy_));
    if (blocks.Info() && header_copy_.biBitCount <= 8) {
        // The count is capped by what the block holds: 104 bytes with a 40-byte header have room
        // for 16 colours, even if biClrUsed says 256. A biClrUsed of 0 leaves the table empty, and
        // pixel then throws on lookup.
        const std::size_t count = std::min<std::size_t>(
            header_copy_.biClrUsed, (blocks.InfoSize() - header_copy_.biSize) / sizeof(RGBQUAD));
        colours_.resize(count);
        std::memcpy(colours_.data(), blocks.Info() + header_copy_.biSize, count * sizeof(RGBQUAD));
    }
    if (blocks.Pixels())
        rows_.assign(blocks.Pixels(), blocks.Pixels() + blocks.PixelSize());
}

Bgr Decoded::pixel(UINT x, UINT y) const {
    const UINT height = static_cast<UINT>(std::abs(header_copy_.biHeight));
    // A positive height means bottom-up rows: of 50 rows, y = 0 is stored as row 49.
    const UINT row = header_copy_.biHeight > 0 ? height - 1 - y : y;
    const UINT bits = header_copy_.biBitCount;
    // Rows are padded to 4 bytes: 7 pixels of 24 bits are 168 bits, which become 24 bytes.
    const std::size_t stride = (static_cast<std::size_t>(header_copy_.biWidth) * bits + 31) / 32 * 4;
    const std::size_t offset = row * stride + x * bits / 8;
    if (offset + (bits <= 8 ? 1 : 3) > rows_.size()) {
        throw std::out_of_range("pixel beyond the rows GetPicture handed out");
    }
    if (bits <= 8) {
        // The leftmost pixel is in the highest bits. At 4 bits, x = 3 is in byte 1 of the row with
        // a shift of 8 - 4 - 4 = 0, the low half.
        const UINT index = (rows_[offset] >> (8 - bits - x * bits % 8)) & ((1u << bits) - 1);
        const RGBQUAD& colour = colours_.at(index);
        return {colour.rgbBlue, colour.rgbGreen, colour.rgbRed};
    }
    return {rows_[offset], rows_[offset + 1], rows_[offset + 2]};
}

// Stops at the first pixel that differs. The loops follow the expected size, and the decoded size
// is not compared, so callers that care check the header.
testing::AssertionResult showsOverWhite(const Decoded& decoded, const TestPicture& expected,
                                        int tolerance) {
    for (UINT y = 0; y < expected.height; ++y) {
        for (UINT x = 0; x < expected.width; ++x) {
            const Rgba& want = expected.at(x, y);
            const Bgr got = decoded.pixel(x, y);
            // Only partly transparent pixels are really blended, and blending may round either
            // way.
            const int allowed = tolerance + (want.a != 0 && want.a != 255 ? 1 : 0);
            const int wanted[] = {overWhite(want.b, want.a), overWhite(want.g, want.a),
                                  overWhite(want.r, want.a)};
            const int seen[] = {got.b, got.g, got.r};
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(wanted[channel] - seen[channel]) > allowed) {
                    return testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is BGR " << seen[0] << ","
                           << seen[1] << "," << seen[2] << " instead of " << wanted[0] << ","
                           << wanted[1] << "," << wanted[2];
                }
            }
        }
    }
    return testing::AssertionSuccess();
}
