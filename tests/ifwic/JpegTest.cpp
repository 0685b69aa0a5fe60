/*
 * Tests JPEG decoding beyond the plain case: codings, cut files, Exif orientation and previews.
 * Pictures are encoded by writeJpeg, with an Exif block where a turn is wanted, and the results
 * are compared with the source picture. For turned pictures, turned computes the expected pixels
 * through storedPixelOf, independently of the plug-in. TIFF files with an Orientation tag go
 * through the same check, expectTurned, and the orientation readers are also called directly on
 * raw blocks.
 */
#include "Decoded.h"
#include "ExifBlock.h"
#include "ExifOrientation.h"
#include "JpegWriter.h"
#include "PngWriter.h"
#include "Samples.h"
#include "SpiPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Bytes = std::vector<BYTE>;
using Colours = JpegCoding::Colours;

// Allows for the loss in JPEG coding and colour conversion.
constexpr int kTolerance = 8;

// These are the usual luma weights in thousandths, and the 500 rounds to nearest. For 200, 60, 40
// the sum is 99580, which gives 100. White stays 255 because the weights add up to 1000.
Rgba greyOf(const Rgba& colour) {
    const BYTE level =
        static_cast<BYTE>((colour.r * 299 + colour.g * 587 + colour.b * 114 + 500) / 1000);
    return {level, level, level, colour.a};
}

TestPicture inGrey(TestPicture picture) {
    std::transform(picture.pixels.begin(), picture.pixels.end(), picture.pixels.begin(), greyOf);
    return picture;
}

// The coding is made by a function, so each entry can set just the fields that differ from a
// default JpegCoding.
struct CodingCase {
    const char* name;
    JpegCoding (*coding)();
    short colorDepth;
};

void PrintTo(const CodingCase& coding, std::ostream* out) {
    *out << coding.name;
}

JpegCoding coded(Colours colours) {
    JpegCoding coding;
    coding.colours = colours;
    return coding;
}

// The depth follows the number of components stored: 24 for colour, 8 for grey and 32 for the
// four-channel CMYK and YCCK files.
const CodingCase kCodingCases[] = {
    {"baseline", [] { return JpegCoding{}; }, 24},
    {"progressive",
     [] {
         JpegCoding coding;
         coding.progressive = true;
         return coding;
     },
     24},
    {"arithmetic",
     [] {
         JpegCoding coding;
         coding.arithmetic = true;
         return coding;
     },
     24},
    {"restart_markers",
     [] {
         JpegCoding coding;
         coding.restartRows = 1;
         return coding;
     },
     24},
    {"grey", [] { return coded(Colours::Grey); }, 8},
    {"progressive_grey",
     [] {
         JpegCoding coding = coded(Colours::Grey);
         coding.progressive = true;
         return coding;
     },
     8},
    {"cmyk", [] { return coded(Colours::Cmyk); }, 32},
    {"cmyk_adobe_inverted", [] { return coded(Colours::CmykInverted); }, 32},
    {"ycck", [] { return coded(Colours::Ycck); }, 32},
};

} // namespace

class Codings : public testing::TestWithParam<CodingCase> {};

TEST_P(Codings, DecodeToTheirPicture) {
    const CodingCase& codingCase = GetParam();
    const JpegCoding coding = codingCase.coding();
    const TestPicture picture = blocks(3, 2);
    const PictureInput input(writeJpeg(picture, coding), InputForm::File);
    SusiePictureInfo info{};
    ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
    // Three by two blocks of 16 pixels a side make 48 x 32.
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.colorDepth, codingCase.colorDepth);
    const Decoded decoded(input);
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    // A grey file has lost its colours, so it is compared with the grey version. The CMYK forms
    // must come back as the original colours.
    EXPECT_TRUE(showsOverWhite(decoded, coding.colours == Colours::Grey ? inGrey(picture) : picture,
                               kTolerance));
}

INSTANTIATE_TEST_SUITE_P(Jpeg, Codings, testing::ValuesIn(kCodingCases),
                         testing::PrintToStringParamName());

TEST(Jpeg, CutShortGivesTheRowsThatDecode) {
    const TestPicture picture = blocks(4, 16);
    Bytes jpeg = writeJpeg(picture);
    // Half of the scan is left, which holds about half of the rows.
    const Bytes startOfScan{0xFF, 0xDA};
    const std::size_t scan = static_cast<std::size_t>(
        std::search(jpeg.begin(), jpeg.end(), startOfScan.begin(), startOfScan.end()) -
        jpeg.begin());
    // A search that finds nothing gives the file's size, and the cut below would then remove
    // nothing.
    ASSERT_LT(scan, jpeg.size());
    // Everything before the scan stays whole. With the scan at 600 in a file of 3000 bytes, 1800
    // bytes remain.
    jpeg.resize(scan + (jpeg.size() - scan) / 2);
    const Decoded decoded(PictureInput(jpeg, InputForm::Memory));
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    EXPECT_EQ(decoded.header().biWidth, 64);
    EXPECT_EQ(decoded.header().biHeight, 256);
    // Only the top 64 of the 256 rows are expected. That is a quarter, well within the half that
    // was kept, so the exact row where the data ends does not matter.
    const TestPicture top{
        picture.width, 64, {picture.pixels.begin(), picture.pixels.begin() + 64 * 64}};
    EXPECT_TRUE(showsOverWhite(decoded, top, kTolerance));
}

TEST(Jpeg, CutInItsTablesIsBroken) {
    Bytes jpeg = writeJpeg(blocks(2, 2));
    // A quantisation table alone has 64 entries, so 60 bytes end before there is a scan. Unlike
    // the file cut in its scan, this one has no rows to give and must be an error in both calls.
    jpeg.resize(60);
    const PictureInput input(jpeg, InputForm::Memory);
    SusiePictureInfo info{};
    EXPECT_EQ(pictureInfoOf(input, info), SPI_OUT_OF_ORDER);
    const Decoded decoded(input);
    EXPECT_EQ(decoded.result(), SPI_OUT_OF_ORDER);
    EXPECT_TRUE(decoded.handedOutNothing());
}

namespace {

// Where shown pixel (x, y) of a picture stored width x height comes from.
POINT storedPixelOf(int orientation, UINT x, UINT y, UINT width, UINT height) {
    // These are the last column and row, so subtracting from them mirrors. The values are made
    // signed to fit POINT's fields.
    const LONG right = static_cast<LONG>(width) - 1, bottom = static_cast<LONG>(height) - 1;
    const LONG sx = static_cast<LONG>(x), sy = static_cast<LONG>(y);
    // From 5 on the axes are swapped: the shown x runs along the stored height. With 6 and a
    // stored 3 x 2 picture, shown (0, 0) comes from stored (0, 1) and shown (1, 0) from (0, 0), so
    // the left column, read upwards, becomes the top row.
    switch (orientation) {
    case 2:
        return {right - sx, sy};
    case 3:
        return {right - sx, bottom - sy};
    case 4:
        return {sx, bottom - sy};
    case 5:
        return {sy, sx};
    case 6:
        return {sy, bottom - sx};
    case 7:
        return {right - sy, bottom - sx};
    case 8:
        return {right - sy, sx};
    default:
        return {sx, sy};
    }
}

TestPicture turned(const TestPicture& stored, int orientation) {
    // Orientations 5 to 8 turn by a quarter, so width and height change places.
    const bool sideways = orientation >= 5;
    TestPicture shown{
        sideways ? stored.height : stored.width, sideways ? stored.width : stored.height, {}};
    // Walks the shown picture, not the stored one, so the pixels can be appended in row order.
    for (UINT y = 0; y < shown.height; ++y) {
        for (UINT x = 0; x < shown.width; ++x) {
            const POINT from = storedPixelOf(orientation, x, y, stored.width, stored.height);
            shown.pixels.push_back(stored.at(from.x, from.y));
        }
    }
    return shown;
}

Bytes jpegWithExif(const TestPicture& picture, const TiffLayout& exif) {
    JpegCoding coding;
    coding.app1 = MakeExifBody(MakeTiffStructure(exif));
    return writeJpeg(picture, coding);
}

// Overwrites bytes that are already there, lowest first; the range must lie within the vector.
void putLittle(Bytes& out, std::size_t at, DWORD value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out[at + k] = static_cast<BYTE>(value >> (8 * k));
}

// An uncompressed RGB TIFF with an Orientation tag, its pixels after its directory.
Bytes tiffWithOrientation(const TestPicture& picture, int orientation) {
    constexpr WORD kShort = 3, kLong = 4;
    TiffLayout layout;
    // Tags must ascend in a TIFF directory. The code below also reaches entries by position, 2 for
    // BitsPerSample and 5 for StripOffsets, so adding or moving a line here means changing those
    // numbers.
    layout.entries = {{256, kLong, 1, picture.width},
                      {257, kLong, 1, picture.height},
                      {258, kShort, 3, 0}, // BitsPerSample: 8, 8, 8, where the field says
                      {259, kShort, 1, 1},
                      {262, kShort, 1, 2},
                      {273, kLong, 1, 0}, // StripOffsets
                      {274, kShort, 1, static_cast<DWORD>(orientation)},
                      {277, kShort, 1, 3},
                      {278, kLong, 1, picture.height},
                      {279, kLong, 1, picture.width * picture.height * 3}};
    // This is the size of header, entry count, entries and next-directory offset. Ten entries give
    // 8 + 2 + 120 + 4 = 134, where the BitsPerSample values go. Their 6 bytes put the pixels at
    // 140.
    const std::size_t extra = 8 + 2 + layout.entries.size() * 12 + 4;
    layout.entries[2].value = static_cast<DWORD>(extra);
    layout.entries[2].type = kLong; // written as an offset, then marked SHORT below
    layout.entries[5].value = static_cast<DWORD>(extra + 6);
    Bytes tiff = MakeTiffStructure(layout);
    // Byte 36 is the type field of the third entry: 10 bytes come before the entries, 24 belong to
    // the first two, and 2 are the tag. Three SHORTs do not fit the entry's four-byte value field,
    // hence the offset.
    putLittle(tiff, 8 + 2 + 2 * 12 + 2, kShort, 2);
    for (int k = 0; k < 3; ++k)
        tiff.insert(tiff.end(), {8, 0});
    // Alpha is dropped, which matches the three samples per pixel declared above.
    for (const Rgba& pixel : picture.pixels)
        tiff.insert(tiff.end(), {pixel.r, pixel.g, pixel.b});
    return tiff;
}

// The stored picture must be small enough for GetPreview to return it whole, since both calls are
// held to the same size and pixels. A failed ASSERT leaves only this function, and the caller goes
// on.
void expectTurned(const PictureInput& input, const TestPicture& stored, int orientation,
                  int tolerance) {
    const TestPicture shown = turned(stored, orientation);
    SusiePictureInfo info{};
    ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
    EXPECT_EQ(info.width, static_cast<long>(shown.width));
    EXPECT_EQ(info.height, static_cast<long>(shown.height));
    const SpiPlugin& plugin = SpiPlugin::loaded();
    for (const auto& [name, call] :
         {std::pair{"GetPicture", plugin.getPicture}, std::pair{"GetPreview", plugin.getPreview}}) {
        SCOPED_TRACE(name);
        const Decoded decoded(call, input);
        ASSERT_EQ(decoded.result(), SPI_SUCCESS);
        EXPECT_EQ(decoded.header().biWidth, static_cast<LONG>(shown.width));
        EXPECT_EQ(decoded.header().biHeight, static_cast<LONG>(shown.height));
        EXPECT_TRUE(showsOverWhite(decoded, shown, tolerance));
    }
}

} // namespace

class Orientations : public testing::TestWithParam<int> {};

TEST_P(Orientations, TurnAJpegAsItsExifSays) {
    const TestPicture stored = blocks(3, 2);
    // The Exif block carries its own byte order, so each orientation is tried in both.
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "Motorola order" : "Intel order");
        const PictureInput input(jpegWithExif(stored, CameraDirectory(GetParam(), bigEndian)),
                                 InputForm::FileAtOffset);
        expectTurned(input, stored, GetParam(), kTolerance);
    }
}

TEST_P(Orientations, TurnATiffAsItsTagSays) {
    // The sides differ, so a turn that forgets to swap them shows in the size. The pixels are
    // uncompressed and must match exactly.
    const TestPicture stored = colourful(5, 3);
    expectTurned(PictureInput(tiffWithOrientation(stored, GetParam()), InputForm::File), stored,
                 GetParam(), 0);
}

// Range leaves out its end, so this runs the orientations 1 to 8.
INSTANTIATE_TEST_SUITE_P(Exif, Orientations, testing::Range(1, 9));

// The same block is read twice, bare and inside a JPEG, and both readers must give the sample's
// value.
TEST(ExifOrientation, ReadsEachSampleAsItStandsOrAsStoredWhenItLies) {
    for (const ExifSample& sample : ExifSamples()) {
        SCOPED_TRACE(sample.name);
        const Bytes tiff = MakeTiffStructure(sample.layout);
        EXPECT_EQ(tiffOrientation(tiff.data(), tiff.size()), sample.orientation);
        const Bytes jpeg = jpegWithExif(blocks(1, 1), sample.layout);
        EXPECT_EQ(jpegOrientation(jpeg.data(), jpeg.size()), sample.orientation);
        // Cut anywhere, the block leaves the picture as stored or as it says.
        for (std::size_t size = 0; size < tiff.size(); ++size) {
            const int cut = tiffOrientation(tiff.data(), size);
            EXPECT_TRUE(cut == kAsStored || cut == sample.orientation) << "cut at " << size;
        }
    }
}

TEST(ExifOrientation, ALyingBlockLeavesTheJpegAsStoredAndReadable) {
    const TestPicture stored = blocks(3, 2);
    for (const ExifSample& sample : ExifSamples()) {
        // Samples that do turn the picture are skipped; here the JPEG must decode unturned despite
        // the block it carries.
        if (sample.orientation != kAsStored)
            continue;
        SCOPED_TRACE(sample.name);
        expectTurned(PictureInput(jpegWithExif(stored, sample.layout), InputForm::Memory), stored,
                     kAsStored, kTolerance);
    }
}

namespace {

// Four solid quadrants of the given size, which a scaled decode keeps.
TestPicture bigQuadrants(UINT width, UINT height) {
    static constexpr Rgba kColours[] = {{0xC8, 0x3C, 0x28, 255},
                                        {0x28, 0x64, 0xC8, 255},
                                        {0x3C, 0xA0, 0x50, 255},
                                        {0xF0, 0xDC, 0xA0, 255}};
    TestPicture picture{width, height, {}};
    // The lower half adds 2 to the index and the right half adds 1. In 1600 x 1200, pixel (800, 0)
    // takes colour 1 and (0, 600) colour 2.
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            picture.pixels.push_back(kColours[(y >= height / 2) * 2 + (x >= width / 2)]);
    return picture;
}

// Width and height are those of the stored picture, while the preview sizes are those after
// turning.
struct PreviewCase {
    UINT width, height;
    int orientation;
    LONG previewWidth, previewHeight;
};

} // namespace

// The scale is the smallest number of eighths at which both sides reach twice the thumbnail's. For
// 400 x 300 that is 192 x 144, which 3/8 misses and 4/8 reaches.
TEST(Preview, AJpegComesAtTheLeastEighthWithTwiceTheThumbnailsSides) {
    const PreviewCase cases[] = {
        {1600, 1200, 1, 200, 150}, // 1/8: at least 192 x 144 for a thumbnail of 96 x 72
        {400, 300, 1, 200, 150},   // 4/8; 3/8 gives 150 x 113
        {1600, 1200, 6, 150, 200}, // turned like the whole picture
        {120, 90, 1, 120, 90},     // no eighth gives 192 x 144: whole
        {64, 48, 1, 64, 48},       // fits the cell as it is: whole
    };
    for (const PreviewCase& c : cases) {
        for (const bool progressive : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", turned " +
                         std::to_string(c.orientation) + (progressive ? ", progressive" : ""));
            const TestPicture picture = bigQuadrants(c.width, c.height);
            JpegCoding coding;
            coding.progressive = progressive;
            // The block is written for orientation 1 too, so all cases take the path through Exif.
            coding.app1 = MakeExifBody(MakeTiffStructure(CameraDirectory(c.orientation)));
            const PictureInput input(writeJpeg(picture, coding), InputForm::File);
            const Decoded preview(SpiPlugin::loaded().getPreview, input);
            ASSERT_EQ(preview.result(), SPI_SUCCESS);
            EXPECT_EQ(preview.header().biWidth, c.previewWidth);
            EXPECT_EQ(preview.header().biHeight, c.previewHeight);
            const TestPicture shown = turned(picture, c.orientation);
            // The probes sit one pixel in from opposite corners, far from the quadrant borders
            // that scaling may blur. With orientation 6 they must show the stored lower left and
            // upper right colours, while an unturned preview would show the other two.
            for (const POINT at : {POINT{1, 1}, POINT{c.previewWidth - 2, c.previewHeight - 2}}) {
                // Maps a preview position back to full size, multiplying first so that the
                // division loses little. In the first case (198, 148) becomes (1584, 1184).
                const Rgba& want = shown.at(at.x * shown.width / c.previewWidth,
                                            at.y * shown.height / c.previewHeight);
                const Bgr got = preview.pixel(at.x, at.y);
                EXPECT_NEAR(got.r, want.r, kTolerance);
                EXPECT_NEAR(got.g, want.g, kTolerance);
                EXPECT_NEAR(got.b, want.b, kTolerance);
            }
            // The description stays that of the whole picture.
            SusiePictureInfo info{};
            ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
            // For the turned case the width is the stored height, 1200, and not the preview's 150.
            EXPECT_EQ(info.width, c.orientation >= 5 ? static_cast<long>(c.height) : c.width);
        }
    }
}

// A PNG goes through GetPreview and must keep its size and exact pixels.
TEST(Preview, OtherFormatsComeWhole) {
    const TestPicture picture = colourful(7, 5);
    const Decoded preview(SpiPlugin::loaded().getPreview,
                          PictureInput(writePng(picture, {PngColour::Rgb, 8}), InputForm::Memory));
    ASSERT_EQ(preview.result(), SPI_SUCCESS);
    EXPECT_TRUE(showsOverWhite(preview, picture, 0));
}
