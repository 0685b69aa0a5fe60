/*
 * Builds small TIFF structures byte by byte, in either byte order, and the Exif body that wraps
 * them. A layout goes in as plain data, and its claims (directory offset, entry count) are written
 * as given, so one path makes both honest and damaged blocks. The samples pair such layouts with
 * the orientation a reader should report: the one written, or 1 where the directory or its
 * Orientation entry cannot be used.
 */
#include "ExifBlock.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

class TiffWriter {
public:
    explicit TiffWriter(bool bigEndian) : bigEndian_(bigEndian) {}

    void u16(std::uint32_t value) {
        const unsigned char low = value & 0xFF, high = (value >> 8) & 0xFF;
        bytes_.push_back(bigEndian_ ? high : low);
        bytes_.push_back(bigEndian_ ? low : high);
    }
    // The halves follow the byte order too: 4000 (0x0FA0) becomes A0 0F 00 00 little-endian and 00
    // 00 0F A0 big-endian.
    void u32(std::uint32_t value) {
        u16(bigEndian_ ? value >> 16 : value & 0xFFFF);
        u16(bigEndian_ ? value & 0xFFFF : value >> 16);
    }
    std::vector<unsigned char> bytes() const { return bytes_; }

private:
    bool bigEndian_;
    std::vector<unsigned char> bytes_;
};

} // namespace

std::vector<unsigned char> MakeTiffStructure(const TiffLayout& layout) {
    TiffWriter out(layout.bigEndian);
    out.u16(layout.bigEndian ? 0x4D4D : 0x4949);
    out.u16(42);
    out.u32(layout.directoryOffset);
    // A claim of 0 is written as it stands; a negative one means the true number of entries.
    out.u16(layout.claimedEntries >= 0 ? static_cast<std::uint32_t>(layout.claimedEntries)
                                       : static_cast<std::uint32_t>(layout.entries.size()));
    for (const TiffEntry& entry : layout.entries) {
        out.u16(entry.tag);
        out.u16(entry.type);
        out.u32(entry.count);
        // Two halves keep a SHORT in the first two bytes in both orders; written as one big-endian
        // u32, a 6 would land in the last two.
        if (entry.type == kShort) {
            out.u16(entry.value);
            out.u16(0);
        } else {
            out.u32(entry.value);
        }
    }
    out.u32(0); // no next directory
    return out.bytes();
}

TiffLayout CameraDirectory(int orientation, bool bigEndian) {
    TiffLayout layout;
    layout.bigEndian = bigEndian;
    // The date's entry points to offset 4096, but no text is written there: with four entries the
    // structure ends after 8 + 2 + 4 * 12 + 4 = 62 bytes.
    layout.entries = {{256, kLong, 1, 4000},
                      {257, kLong, 1, 3000},
                      {kOrientationTag, kShort, 1, static_cast<std::uint32_t>(orientation)},
                      {306, 2, 20, 0x1000}};
    return layout;
}

std::vector<unsigned char> MakeExifBody(const std::vector<unsigned char>& tiff) {
    static const unsigned char kStart[] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<unsigned char> body(sizeof kStart + tiff.size());
    std::copy(std::begin(kStart), std::end(kStart), body.begin());
    std::copy(tiff.begin(), tiff.end(), body.begin() + sizeof kStart);
    return body;
}

std::vector<ExifSample> ExifSamples() {
    std::vector<ExifSample> samples;
    static const char* const kUpright[] = {"little-1", "little-2", "little-3", "little-4",
                                           "little-5", "little-6", "little-7", "little-8"};
    for (int orientation = 1; orientation <= 8; ++orientation)
        samples.push_back({kUpright[orientation - 1], CameraDirectory(orientation), orientation});
    samples.push_back({"big-6", CameraDirectory(6, true), 6});
    samples.push_back({"big-8", CameraDirectory(8, true), 8});

    ExifSample outside{"directory-outside", CameraDirectory(6), 1};
    // So near the top of 32 bits that adding 16 to it wraps round to 0.
    outside.layout.directoryOffset = 0xFFFFFFF0;
    samples.push_back(outside);
    ExifSample tooMany{"count-beyond-the-block", CameraDirectory(6), 1};
    // With Orientation gone there is no early find, so a reader has to face the claim of 65535
    // entries where three stand.
    tooMany.layout.entries.erase(tooMany.layout.entries.begin() + 2);
    tooMany.layout.claimedEntries = 0xFFFF;
    samples.push_back(tooMany);
    ExifSample wrongType{"orientation-as-long", CameraDirectory(6), 1};
    wrongType.layout.entries[2].type = kLong;
    samples.push_back(wrongType);
    ExifSample wrongCount{"orientation-count-2", CameraDirectory(6), 1};
    wrongCount.layout.entries[2].count = 2;
    samples.push_back(wrongCount);
    ExifSample outOfRange{"orientation-9", CameraDirectory(9), 1};
    samples.push_back(outOfRange);
    ExifSample selfPointing{"directory-in-the-header", CameraDirectory(6), 1};
    // The count is then read from the 42 at offset 2, and 42 entries would take 504 bytes.
    selfPointing.layout.directoryOffset = 2;
    samples.push_back(selfPointing);
    return samples;
}
