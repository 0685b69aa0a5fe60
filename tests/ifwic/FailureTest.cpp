/*
 * Checks how the plug-in reports progress, obeys an abort and answers input it cannot use. The
 * inputs come from the picture writers, whole or cut short, or are put together byte by byte, and
 * mostly reach the plug-in through PictureInput and Decoded. The progress tests pass the address
 * of a ProgressLog as the callback's data, through which logProgress records each call and picks
 * the one to abort. The failure tests look at both the answer and the handles, since an error must
 * not hand any out.
 */
#include "Decoded.h"
#include "JpegWriter.h"
#include "PngWriter.h"
#include "Samples.h"
#include "SpiPlugin.h"
#include "WicWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using Bytes = std::vector<BYTE>;

// Also the total that the progress tests expect in every report. The picture must be tall enough
// for a report between the first and the last.
constexpr UINT kTallHeight = 50;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Keeps only the first bytes of a valid file. 8 bytes are just the signature; 20 end inside the
// header chunk, after the width and before the height.
Bytes pngStart(std::size_t size) {
    Bytes png = writePng(colourful(), {PngColour::Rgb, 8});
    png.resize(size);
    return png;
}

// Lowest byte first: 273 in 2 bytes becomes 0x11, 0x01.
void putLittle(Bytes& out, DWORD value, int bytes) {
    for (int k = 0; k < bytes; ++k) {
        out.push_back(static_cast<BYTE>(value >> (8 * k)));
    }
}

// A whole 8-bit grey TIFF header and directory whose one strip lies beyond the
// end of the file: it describes the picture, but decoding must fail.
Bytes tiffWithoutItsPixels(UINT width, UINT height) {
    // TIFF wants the entries in ascending order of tag. The strip offset lies far beyond the file,
    // which is only 8 + 2 + 9 * 12 + 4 = 122 bytes long.
    const std::pair<WORD, DWORD> tags[] = {
        {256, width},          // ImageWidth
        {257, height},         // ImageLength
        {258, 8},              // BitsPerSample
        {259, 1},              // Compression: none
        {262, 1},              // PhotometricInterpretation: black is zero
        {273, 0x00FFFF00},     // StripOffsets
        {277, 1},              // SamplesPerPixel
        {278, height},         // RowsPerStrip
        {279, width * height}, // StripByteCounts
    };
    // "II" declares little-endian numbers, which is why everything after it goes through
    // putLittle.
    Bytes tiff{'I', 'I', 42, 0};
    putLittle(tiff, 8, 4); // the directory follows
    putLittle(tiff, static_cast<DWORD>(std::size(tags)), 2);
    for (const auto& [tag, value] : tags) {
        putLittle(tiff, tag, 2);
        // With one LONG per entry each value fits in the entry's own 4 bytes, so no entry has to
        // point elsewhere.
        putLittle(tiff, 4, 2); // LONG
        putLittle(tiff, 1, 4);
        putLittle(tiff, value, 4);
    }
    putLittle(tiff, 0, 4); // no further directory
    return tiff;
}

struct ProgressLog {
    std::vector<std::pair<int, int>> calls;
    std::size_t abortingCall = 0; // 1 for the first; 0 never aborts
};

int WINAPI logProgress(int done, int total, long data) {
    // The address travels in a long, which is 32 bits on Windows, so this relies on 32-bit
    // pointers. The log must outlive the call that reports to it.
    auto* log = reinterpret_cast<ProgressLog*>(data);
    log->calls.emplace_back(done, total);
    // The call is recorded first, so the size is the number of the current call, counted from 1,
    // and an abortingCall of 0 never matches. A nonzero answer asks for the abort.
    return log->calls.size() == log->abortingCall ? 1 : 0;
}

// Through WIC and through libjpeg.
enum class TallKind { Png, Jpeg };

PictureInput tallPicture(TallKind kind) {
    const TestPicture picture = colourful(3, kTallHeight);
    return PictureInput(kind == TallKind::Png ? writePng(picture, {PngColour::Rgb, 8})
                                              : writeJpeg(picture),
                        InputForm::Memory);
}

struct BrokenCase {
    const char* name;
    // A plain function, so the bytes are made when a test runs and not while the table is being
    // initialised.
    Bytes (*contents)();
    int result;
};

// Names the test instances and the case in failure messages.
void PrintTo(const BrokenCase& broken, std::ostream* out) {
    *out << broken.name;
}

// Data in a format the plug-in does not take gets SPI_NOT_SUPPORT; data that starts like a format
// it does take, but is broken after that, gets SPI_OUT_OF_ORDER. The TIFF case passes its length
// of 8 explicitly, because its zero bytes would otherwise end the string early.
const BrokenCase kBrokenCases[] = {
    {"text", [] { return bytesOf("Just some text, no picture."); }, SPI_NOT_SUPPORT},
    {"bitmap",
     [] {
         // A complete, valid bitmap: it is refused for its format, not for any damage.
         return writeWithWic(GUID_ContainerFormatBmp, GUID_WICPixelFormat24bppBGR, {colourful()});
     },
     SPI_NOT_SUPPORT},
    {"png_signature_only", [] { return pngStart(8); }, SPI_OUT_OF_ORDER},
    {"png_cut_in_header", [] { return pngStart(20); }, SPI_OUT_OF_ORDER},
    {"jpeg_garbage", [] { return bytesOf("\xFF\xD8\xFF garbage, garbage, garbage"); },
     SPI_OUT_OF_ORDER},
    {"gif_header_only", [] { return bytesOf("GIF89a"); }, SPI_OUT_OF_ORDER},
    {"tiff_directory_beyond_the_end",
     [] { return bytesOf(std::string("II*\0\xFF\xFF\xFF\x00", 8)); }, SPI_OUT_OF_ORDER},
};

} // namespace

class ProgressReports : public testing::TestWithParam<TallKind> {};

TEST_P(ProgressReports, RunsFromTheFirstRowToTheLast) {
    ProgressLog log;
    const Decoded decoded(tallPicture(GetParam()), logProgress, reinterpret_cast<long>(&log));
    ASSERT_EQ(decoded.result(), SPI_SUCCESS);
    // The first and last reports alone would make two, so three prove at least one in between.
    ASSERT_GE(log.calls.size(), 3u) << "no progress while converting the rows";
    EXPECT_EQ(log.calls.front(), std::make_pair(0, static_cast<int>(kTallHeight)));
    EXPECT_EQ(log.calls.back(),
              std::make_pair(static_cast<int>(kTallHeight), static_cast<int>(kTallHeight)));
    for (std::size_t k = 1; k < log.calls.size(); ++k) {
        // Equal neighbours are allowed: progress may repeat a row but not go back.
        EXPECT_GE(log.calls[k].first, log.calls[k - 1].first);
        EXPECT_EQ(log.calls[k].second, static_cast<int>(kTallHeight));
    }
}

TEST_P(ProgressReports, AbortsWheneverTheHostAsks) {
    // An undisturbed run comes first to learn how many reports there are, so that the last one can
    // be aborted too.
    ProgressLog complete;
    ASSERT_EQ(
        Decoded(tallPicture(GetParam()), logProgress, reinterpret_cast<long>(&complete)).result(),
        SPI_SUCCESS);
    // Covers an abort before any row is done, one early on, and one at the final report, when all
    // rows are converted and the result must still be withheld.
    for (const std::size_t call : {std::size_t{1}, std::size_t{2}, complete.calls.size()}) {
        ProgressLog log;
        log.abortingCall = call;
        const Decoded decoded(tallPicture(GetParam()), logProgress, reinterpret_cast<long>(&log));
        EXPECT_EQ(decoded.result(), SPI_ABORT) << "aborted at call " << call;
        EXPECT_TRUE(decoded.handedOutNothing()) << "aborted at call " << call;
        // Exactly as many reports as the aborting call's number: the callback is not asked again
        // after it said stop.
        EXPECT_EQ(log.calls.size(), call) << "went on after the abort";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgressReports, testing::Values(TallKind::Png, TallKind::Jpeg),
                         [](const testing::TestParamInfo<TallKind>& info) {
                             // Becomes part of the test's name, where only letters, digits and
                             // underscores are allowed.
                             return info.param == TallKind::Png ? "png" : "jpeg";
                         });

class BrokenData : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenData, GetsAnErrorAndNoHandles) {
    const BrokenCase& broken = GetParam();
    // The same bytes go in both ways, as the answer must not depend on how they arrive.
    for (const InputForm form : {InputForm::Memory, InputForm::File}) {
        SCOPED_TRACE(form == InputForm::Memory ? "in memory" : "in a file");
        const PictureInput input(broken.contents(), form);
        SusiePictureInfo info{};
        // Asking for the description alone must already give the same error as decoding.
        EXPECT_EQ(pictureInfoOf(input, info), broken.result);
        const Decoded decoded(input);
        EXPECT_EQ(decoded.result(), broken.result);
        EXPECT_TRUE(decoded.handedOutNothing());
    }
}

INSTANTIATE_TEST_SUITE_P(Failure, BrokenData, testing::ValuesIn(kBrokenCases),
                         testing::PrintToStringParamName());

TEST(Failure, DescribesWithoutDecodingPixels) {
    const PictureInput input(tiffWithoutItsPixels(7, kTallHeight), InputForm::Memory);
    SusiePictureInfo info{};
    // This success proves that the pixels were not needed: the header and directory are whole,
    // while decoding the same input fails below.
    ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, static_cast<long>(kTallHeight));
    EXPECT_EQ(info.colorDepth, 8);
    const Decoded decoded(input);
    EXPECT_EQ(decoded.result(), SPI_OUT_OF_ORDER);
    EXPECT_TRUE(decoded.handedOutNothing());
}

TEST(Failure, FilesThatCannotBeReadGetAReadError) {
    const TempFile file("short.png", writePng(colourful(), {PngColour::Rgb, 8}));
    // Built from the path of an existing file, so that only the file is missing and not its
    // folder.
    const std::string missing = file.path() + ".missing";
    const struct {
        const char* name;
        // For file input the length argument is the position in the file at which the picture
        // starts; 100000 is meant to lie past the end of this small one.
        long offset;
    } cases[] = {{missing.c_str(), 0}, {file.path().c_str(), 100000}};
    const SpiPlugin& plugin = SpiPlugin::loaded();
    for (const auto& c : cases) {
        SusiePictureInfo info{};
        EXPECT_EQ(plugin.getPictureInfo(c.name, c.offset, SPI_INPUT_FILE, &info),
                  SPI_FILE_READ_ERROR)
            << c.name << " at " << c.offset;
        // Both start as null, so the checks below hold if the plug-in leaves them alone and fail
        // if it stores a handle despite the error.
        HLOCAL header = nullptr;
        HLOCAL bits = nullptr;
        EXPECT_EQ(plugin.getPicture(c.name, c.offset, SPI_INPUT_FILE, &header, &bits, nullptr, 0),
                  SPI_FILE_READ_ERROR)
            << c.name << " at " << c.offset;
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}
