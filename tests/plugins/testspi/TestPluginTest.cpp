/*
 * Drives copies of a Susie plug-in DLL through their exported functions, as a host would, and
 * checks what they return, hand over and log. TestPlugin is the control side: SetAnswers replaces
 * the whole set of answers, and an already loaded module obeys the new set at its next call.
 * Loaded is the host side and resolves the exports. pictureOf runs GetPicture and copies both
 * blocks into a Picture, which decodes pixels itself. The log grows across calls and across
 * SetAnswers until ClearLog, so tests that compare it depend on their order of calls.
 */
#include "PictureBlocks.h"
#include "Susie.h"
#include "TempFolder.h"
#include "TestPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

using Answers = std::map<std::string, std::string>;

// A copy loaded the way a host loads it.
class Loaded {
public:
    // Throwing here makes the running test fail with the path in its message, and lets the other
    // methods rely on a module that is never null.
    explicit Loaded(const std::string& path) : module_(LoadLibraryA(path.c_str())) {
        if (!module_) {
            throw std::runtime_error("cannot load " + path);
        }
    }
    bool exports(const char* name) const { return GetProcAddress(module_.get(), name); }
    // Looks the export up anew at each call and throws if it is absent, so a missing name fails
    // the test instead of calling through null. The cast is unchecked: Function must have the
    // export's exact signature and calling convention.
    template <class Function> Function function(const char* name) const {
        FARPROC found = GetProcAddress(module_.get(), name);
        if (!found) {
            throw std::runtime_error(std::string("no export ") + name);
        }
        return reinterpret_cast<Function>(found);
    }
    SusieGetPluginInfo getPluginInfo() const {
        return function<SusieGetPluginInfo>("GetPluginInfo");
    }
    SusieIsSupported isSupported() const { return function<SusieIsSupported>("IsSupported"); }
    SusieGetPictureInfo getPictureInfo() const {
        return function<SusieGetPictureInfo>("GetPictureInfo");
    }
    SusieGetPicture getPicture() const { return function<SusieGetPicture>("GetPicture"); }

private:
    // Gives back the one module reference that LoadLibraryA took. Windows keeps a loaded DLL's
    // file from being deleted, so a Loaded has to end before its folder is cleared.
    struct Freer {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };
    std::unique_ptr<std::remove_pointer_t<HMODULE>, Freer> module_;
};

// A picture GetPicture handed out, copied and freed.
struct Picture {
    int result = -1;
    // Both handles are stale once pictureOf returns, because the blocks have been freed by then.
    // They serve only to tell whether the plug-in set them.
    HLOCAL infoHandle = nullptr;
    HLOCAL pixelHandle = nullptr;
    std::vector<BYTE> info;
    std::vector<BYTE> pixels;

    // Copies at most the bytes that exist and leaves the rest zero, so a block cut short can still
    // be read. With 16 bytes the fields up to biBitCount are real and biCompression onwards read
    // as 0.
    BITMAPINFOHEADER header() const {
        BITMAPINFOHEADER header{};
        std::memcpy(&header, info.data(), std::min(info.size(), sizeof header));
        return header;
    }
    // Palette entries are four bytes in the order blue, green, red, reserved, right after the
    // 40-byte header. Index 1 starts at 40 + 4 = 44, with red at 46. A palette that is too short
    // makes at() throw.
    std::uint32_t paletteColour(std::uint32_t index) const {
        const std::size_t entry = sizeof(BITMAPINFOHEADER) + index * sizeof(RGBQUAD);
        return info.at(entry + 2) << 16 | info.at(entry + 1) << 8 | info.at(entry);
    }
    // RRGGBB of a pixel counted from the top.
    std::uint32_t colourAt(long x, long top) const {
        const BITMAPINFOHEADER h = header();
        // Rows are padded to whole 32-bit units. Two 24-bit pixels give (48 + 31) / 32 * 4 = 8
        // bytes, and nine 1-bit pixels give 4.
        const std::size_t stride = (h.biWidth * h.biBitCount + 31) / 32 * 4;
        // A positive biHeight means the last row is stored first: with height 3, top 0 is stored
        // row 2. A negative height stores rows from the top, so the number is used as it is.
        const long row = h.biHeight > 0 ? h.biHeight - 1 - top : top;
        const BYTE* bytes = &pixels.at(row * stride);
        const std::size_t bit = static_cast<std::size_t>(x) * h.biBitCount;
        switch (h.biBitCount) {
        case 16: {
            // Reads the pixel as 5-5-5 whatever the header's compression or masks say. Each
            // channel comes back with its low three bits zero, so an expected colour must use
            // multiples of 8: f80008 is stored as 7c01 and returns as f80008.
            const unsigned v = bytes[x * 2] | bytes[x * 2 + 1] << 8;
            return (v >> 10 & 31) << 19 | (v >> 5 & 31) << 11 | (v & 31) << 3;
        }
        case 24:
        case 32: {
            // bit / 8 is x * 3 or x * 4. Bytes are stored blue first, and the fourth byte of a
            // 32-bit pixel is ignored.
            const BYTE* p = bytes + bit / 8;
            return p[2] << 16 | p[1] << 8 | p[0];
        }
        default: {
            // The leftmost pixel sits in a byte's highest bits. At 4 bits, x = 1 gives bit 4 and
            // shift 0, the low half; at 1 bit, x = 8 gives byte 1 and shift 7. The mask then keeps
            // just this pixel's bits as the palette index.
            const unsigned shift = 8 - h.biBitCount - bit % 8;
            return paletteColour(bytes[bit / 8] >> shift & ((1u << h.biBitCount) - 1));
        }
        }
    }
};

// Calls GetPicture for a file, with length and flag 0, and returns copies that outlive the
// plug-in's blocks. A failed call leaves both vectors empty, so callers check result before
// decoding pixels. data travels as a long, through which a test can pass a pointer to its
// callback.
Picture pictureOf(const Loaded& plugin, const char* file = "C:\\a.tst",
                  SusieProgressCallback progress = nullptr, long data = 0) {
    Picture picture;
    picture.result =
        plugin.getPicture()(file, 0, 0, &picture.infoHandle, &picture.pixelHandle, progress, data);
    // Built only after the call, when both handles have their final values. It frees the blocks on
    // return, so the copying below has to happen within its lifetime.
    const TPictureBlocks blocks(picture.infoHandle, picture.pixelHandle);
    if (blocks.Info())
        picture.info.assign(blocks.Info(), blocks.Info() + blocks.InfoSize());
    if (blocks.Pixels())
        picture.pixels.assign(blocks.Pixels(), blocks.Pixels() + blocks.PixelSize());
    return picture;
}

// The log writes handles as hexadecimal digits without a type. This turns them back into values
// that can be compared with the handles GetPicture returned.
HLOCAL handleOf(const std::string& hex) {
    return reinterpret_cast<HLOCAL>(std::strtoul(hex.c_str(), nullptr, 16));
}

// The folder belongs to the fixture, so it is destroyed after the test body's locals, when the
// copies made in it are already unloaded.
class TestPluginTest : public ::testing::Test {
protected:
    TempFolder folder_;
};

// Checks the text, the returned length and the limit set by buflen. The length leaves out the
// closing zero: ABCD with a buflen of 3 writes A, B and a zero, and returns 2. With raw-length the
// text fills all 128 bytes, has no closing zero, and returns 128.
TEST_F(TestPluginTest, AnswersTheChosenTexts) {
    const std::string long128(128, 'f');
    const struct {
        Answers answers;
        int number;
        int buflen;
        // The exact bytes expected, closing zero included, which is why the literals carry a
        // length: without it the string would end before the zero. An empty string means the
        // buffer must stay untouched, as for number 4, while number 1 still gets a zero.
        std::string written;
        int result;
    } cases[] = {
        {{}, 0, 256, std::string("00IN\0", 5), 4},
        {{}, 2, 256, std::string("*.tst\0", 6), 5},
        {{}, 1, 256, std::string(1, '\0'), 0},
        {{}, 4, 256, "", 0},
        {{{"version", "ABCD"}}, 0, 3, std::string("AB\0", 3), 2},
        {{{"info5", "more"}}, 5, 256, std::string("more\0", 5), 4},
        {{{"filter", long128}}, 2, 128, long128.substr(0, 127) + '\0', 127},
        {{{"filter", long128}, {"raw-length", "1"}}, 2, 128, long128, 128},
    };
    TestPlugin copy(folder_.Path(), "text.spi");
    const Loaded plugin(copy.Path());
    for (const auto& c : cases) {
        copy.SetAnswers(c.answers);
        copy.ClearLog();
        // Larger than any buflen in the table and refilled for each case, so a byte written past
        // the expected text shows up as something other than '#'.
        std::string buffer(300, '#');
        EXPECT_EQ(plugin.getPluginInfo()(c.number, buffer.data(), c.buflen), c.result) << c.number;
        EXPECT_EQ(buffer.substr(0, c.written.size()), c.written) << c.number;
        EXPECT_EQ(buffer[c.written.size()], '#') << c.number;
        EXPECT_EQ(copy.Log(),
                  std::vector<std::string>{"GetPluginInfo " + std::to_string(c.number)});
    }
}

// The second argument of IsSupported is either a pointer to the first bytes or an open file
// handle, both passed as a DWORD_PTR. The log shows which one the plug-in took it for, and for a
// buffer its first four bytes in hexadecimal.
TEST_F(TestPluginTest, IsSupportedAnswersAndLogsTheFirstBytes) {
    TestPlugin copy(folder_.Path(), "png.spi");
    const Loaded plugin(copy.Path());
    unsigned char head[2048] = {0x89, 'P', 'N', 'G'};
    for (const auto& [answers, result] : std::vector<std::pair<Answers, int>>{
             {{}, 1}, {{{"supported", "0"}}, 0}, {{{"supported", "-2"}}, -2}}) {
        copy.SetAnswers(answers);
        EXPECT_EQ(plugin.isSupported()("C:\\p\\a.png", reinterpret_cast<DWORD_PTR>(head)), result);
    }
    // Any file that can be opened would do. The copy is at hand, and read access with read sharing
    // can be had while it is loaded as a module.
    const HANDLE file = CreateFileA(copy.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    plugin.isSupported()("b.png", reinterpret_cast<DWORD_PTR>(file));
    CloseHandle(file);
    const std::vector<std::string> log = copy.Log();
    // Three buffer calls and one handle call, all kept because the log isn't cleared in between.
    // The assertion also guards the indexes below.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "IsSupported C:\\p\\a.png buffer 89504e47");
    EXPECT_EQ(log[3], "IsSupported b.png handle");
}

// Each case lists its rows from the top, whichever way they are stored, and colourAt undoes the
// storage order. A plug-in that ignored the sign of the height would return the three different
// colours in reverse.
TEST_F(TestPluginTest, PaintsTheChosenRowsTheRightWayUp) {
    const struct {
        const char* name;
        Answers answers;
        LONG height;
        WORD bits;
        std::vector<std::uint32_t> rows;
    } cases[] = {
        {"defaults", {}, 3, 24, {0x808080, 0x808080, 0x808080}},
        {"bottom_up",
         {{"width", "2"}, {"rowcolors", "ff0000,00ff00,0000ff"}},
         3,
         24,
         {0xff0000, 0x00ff00, 0x0000ff}},
        {"top_down",
         {{"width", "2"}, {"height", "-3"}, {"rowcolors", "ff0000,00ff00,0000ff"}},
         -3,
         24,
         {0xff0000, 0x00ff00, 0x0000ff}},
        {"palette_rows",
         {{"bits", "8"}, {"rowcolors", "112233,445566,112233"}},
         3,
         8,
         {0x112233, 0x445566, 0x112233}},
        {"one_bit_top_down",
         {{"bits", "1"}, {"width", "9"}, {"height", "-2"}, {"rowcolors", "000000,ffffff"}},
         -2,
         1,
         {0x000000, 0xffffff}},
        {"palette_index",
         {{"bits", "4"}, {"palette", "000000,ff00ff"}},
         3,
         4,
         {0xff00ff, 0xff00ff, 0xff00ff}},
        {"rgb555", {{"bits", "16"}, {"height", "1"}, {"color", "f80008"}}, 1, 16, {0xf80008}},
        {"bgrx",
         {{"bits", "32"}, {"height", "2"}, {"color", "123456"}},
         2,
         32,
         {0x123456, 0x123456}},
    };
    TestPlugin copy(folder_.Path(), "rows.spi");
    const Loaded plugin(copy.Path());
    for (const auto& c : cases) {
        copy.SetAnswers(c.answers);
        const Picture picture = pictureOf(plugin);
        ASSERT_EQ(picture.result, SPI_SUCCESS) << c.name;
        const BITMAPINFOHEADER header = picture.header();
        EXPECT_EQ(header.biHeight, c.height) << c.name;
        EXPECT_EQ(header.biBitCount, c.bits) << c.name;
        // Up to 8 bits the header is followed by a full palette of four bytes for each possible
        // index: 40 + 8 = 48 bytes at 1 bit and 40 + 1024 = 1064 at 8 bits, however few colours
        // the case names.
        EXPECT_EQ(picture.info.size(), 40u + (c.bits <= 8 ? 4u << c.bits : 0)) << c.name;
        // The padded row size times the number of rows. The height's sign tells only the row
        // order, so it is dropped: nine 1-bit pixels by -2 rows take 4 * 2 = 8 bytes.
        EXPECT_EQ(picture.pixels.size(),
                  (header.biWidth * c.bits + 31) / 32 * 4 * std::labs(c.height))
            << c.name;
        for (long top = 0; top < static_cast<long>(c.rows.size()); ++top) {
            for (long x = 0; x < header.biWidth; ++x) {
                EXPECT_EQ(picture.colourAt(x, top), c.rows[top])
                    << c.name << " " << x << "," << top;
            }
        }
    }
}

// The header answers change what the header claims, and the two byte counts cut the blocks
// themselves. Only sizes and header fields are read here, since pixels can't be decoded from such
// values.
TEST_F(TestPluginTest, HeaderAndBlockSizesCanBeNonsense) {
    TestPlugin copy(folder_.Path(), "odd.spi",
                    {{"header-width", "-7"},
                     {"header-height", "0"},
                     {"header-bits", "3"},
                     {"header-compression", "9"},
                     {"header-size", "12"}});
    const Loaded plugin(copy.Path());
    const BITMAPINFOHEADER header = pictureOf(plugin).header();
    EXPECT_EQ(header.biWidth, -7);
    EXPECT_EQ(header.biHeight, 0);
    EXPECT_EQ(header.biBitCount, 3);
    EXPECT_EQ(header.biCompression, 9u);
    EXPECT_EQ(header.biSize, 12u);

    copy.SetAnswers({{"info-bytes", "16"}, {"pixel-bytes", "5"}});
    const Picture cut = pictureOf(plugin);
    EXPECT_EQ(cut.info.size(), 16u);
    EXPECT_EQ(cut.pixels.size(), 5u);
    // biWidth lies at bytes 4 to 7 and so survives the cut to 16 bytes. The 4 is the width used
    // when no answer sets one.
    EXPECT_EQ(cut.header().biWidth, 4);
}

// The hexadecimal text becomes the pixel block byte for byte, without painting, and biSizeImage is
// its length. Masks work the same way but go between header and pixels, where a BI_BITFIELDS
// picture keeps them.
TEST_F(TestPluginTest, HandsOverTheGivenPixelData) {
    TestPlugin copy(folder_.Path(), "rle.spi",
                    {{"bits", "8"}, {"compression", "1"}, {"pixel-data", "04010001"}});
    const Loaded plugin(copy.Path());
    const Picture picture = pictureOf(plugin);
    ASSERT_EQ(picture.result, SPI_SUCCESS);
    EXPECT_EQ(picture.pixels, (std::vector<BYTE>{0x04, 0x01, 0x00, 0x01}));
    EXPECT_EQ(picture.header().biSizeImage, 4u);
    EXPECT_EQ(picture.header().biCompression, 1u);

    copy.SetAnswers({{"bits", "16"}, {"compression", "3"}, {"masks", "00f80000e00700001f000000"}});
    const Picture fields = pictureOf(plugin);
    // Three masks of four bytes follow the header. The assertion keeps the copy below within the
    // block. Each mask is little-endian, so the text 00f80000 reads as 0xf800.
    ASSERT_EQ(fields.info.size(), sizeof(BITMAPINFOHEADER) + 12);
    DWORD masks[3];
    std::memcpy(masks, fields.info.data() + sizeof(BITMAPINFOHEADER), sizeof masks);
    EXPECT_EQ(masks[0], 0xf800u);
    EXPECT_EQ(masks[2], 0x1fu);
}

// The answers name the result codes as plain numbers, 4 for SPI_NO_MEMORY and 2 for
// SPI_NOT_SUPPORT. A failing GetPicture must leave both handles null.
TEST_F(TestPluginTest, GivesTheChosenResultCodes) {
    TestPlugin copy(folder_.Path(), "fail.spi", {{"picture", "4"}, {"picture-info", "2"}});
    const Loaded plugin(copy.Path());
    const Picture picture = pictureOf(plugin, "C:\\x.tst");
    EXPECT_EQ(picture.result, SPI_NO_MEMORY);
    EXPECT_FALSE(picture.infoHandle || picture.pixelHandle);
    SusiePictureInfo info{};
    EXPECT_EQ(plugin.getPictureInfo()("mem", 10, SPI_INPUT_MEMORY, &info), SPI_NOT_SUPPORT);

    // The new set drops the two failure codes, so the same calls succeed again. The picture
    // information reports a top-down height of -6 as 6.
    copy.SetAnswers({{"width", "5"}, {"height", "-6"}, {"bits", "8"}});
    EXPECT_EQ(plugin.getPictureInfo()("C:\\x.tst", 0, 0, &info), SPI_SUCCESS);
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 6);
    EXPECT_EQ(info.colorDepth, 8);
    // The fields after the name are length and flag, and for GetPicture also the two block
    // handles, 0 here because it failed. Memory input is logged as <memory>, since its buffer
    // holds no path.
    EXPECT_EQ(copy.Log(), (std::vector<std::string>{"GetPicture C:\\x.tst 0 0 0 0",
                                                    "GetPictureInfo <memory> 10 1",
                                                    "GetPictureInfo C:\\x.tst 0 0"}));

    // A plug-in that reads files only.
    copy.SetAnswers({{"memory", "2"}});
    EXPECT_EQ(plugin.getPictureInfo()("mem", 10, SPI_INPUT_MEMORY, &info), SPI_NOT_SUPPORT);
    // Called directly because pictureOf asks for file input only. The file calls that follow show
    // that the memory answer leaves them alone.
    HLOCAL infoBlock = nullptr, pixelBlock = nullptr;
    EXPECT_EQ(plugin.getPicture()("mem", 10, SPI_INPUT_MEMORY, &infoBlock, &pixelBlock, nullptr, 0),
              SPI_NOT_SUPPORT);
    EXPECT_EQ(plugin.getPictureInfo()("C:\\x.tst", 0, 0, &info), SPI_SUCCESS);
    EXPECT_EQ(pictureOf(plugin, "C:\\x.tst").result, SPI_SUCCESS);
}

// Calls GetPicture without pictureOf, which would free the blocks before their handles could be
// examined.
TEST_F(TestPluginTest, LogsTheHandlesOfLocalBlocks) {
    TestPlugin copy(folder_.Path(), "blocks.spi");
    const Loaded plugin(copy.Path());
    HLOCAL info = nullptr;
    HLOCAL pixels = nullptr;
    ASSERT_EQ(plugin.getPicture()("a", 0, 0, &info, &pixels, nullptr, 0), SPI_SUCCESS);
    const std::string line = copy.Log().at(0);
    // The handles are the line's last two fields, so they are cut off from its end: first the
    // pixel block after the last space, then the information block between the last two.
    const std::size_t last = line.rfind(' ');
    const std::size_t before = line.rfind(' ', last - 1);
    EXPECT_EQ(handleOf(line.substr(before + 1, last - before - 1)), info);
    EXPECT_EQ(handleOf(line.substr(last + 1)), pixels);
    for (HLOCAL handle : {info, pixels}) {
        // LocalFlags accepts the handle before LocalFree and rejects it afterwards, which shows
        // that the logged value is a real local block and that the caller owns it. LocalFree
        // returns null on success.
        EXPECT_NE(LocalFlags(handle), LMEM_INVALID_HANDLE);
        EXPECT_EQ(LocalFree(handle), nullptr);
        EXPECT_EQ(LocalFlags(handle), LMEM_INVALID_HANDLE);
    }
}

// What one GetPicture call tells the callback. abortAt is the numerator to stop at; -1 matches
// neither 0 nor 1, so the call runs to its end.
struct ProgressCalls {
    int abortAt;
    std::vector<int> numerators;
};

// data carries the address of the caller's ProgressCalls, which has to live until GetPicture
// returns. The non-zero result asks the plug-in to stop.
int WINAPI answerProgress(int numerator, int denominator, long data) {
    auto* calls = reinterpret_cast<ProgressCalls*>(data);
    // A denominator other than 1 is recorded as a negative number, so it spoils the comparison
    // with the expected list: 100 would appear as -100.
    calls->numerators.push_back(denominator == 1 ? numerator : -denominator);
    return numerator == calls->abortAt;
}

// Stopping at 0 must prevent the second call. Stopping at 1 comes after both calls and still has
// to give SPI_ABORT and no blocks.
TEST_F(TestPluginTest, AsksTheProgressCallback) {
    const struct {
        int abortAt;
        int result;
        std::vector<int> numerators;
    } cases[] = {{-1, SPI_SUCCESS, {0, 1}}, {0, SPI_ABORT, {0}}, {1, SPI_ABORT, {0, 1}}};
    TestPlugin copy(folder_.Path(), "slow.spi", {{"progress", "1"}});
    const Loaded plugin(copy.Path());
    for (const auto& c : cases) {
        ProgressCalls calls{c.abortAt, {}};
        const Picture picture =
            pictureOf(plugin, "a", answerProgress, reinterpret_cast<long>(&calls));
        EXPECT_EQ(picture.result, c.result) << c.abortAt;
        EXPECT_EQ(calls.numerators, c.numerators) << c.abortAt;
        EXPECT_EQ(picture.infoHandle != nullptr, c.result == SPI_SUCCESS) << c.abortAt;
    }
}

// Two files with different names load as two modules. Each has its own answers and log, so the
// call to a adds nothing to the log of b.
TEST_F(TestPluginTest, CopiesAreIndependent) {
    TestPlugin first(folder_.Path(), "a.spi", {{"version", "AAAA"}});
    TestPlugin second(folder_.Path(), "b.spi");
    const Loaded a(first.Path());
    const Loaded b(second.Path());
    char text[16];
    a.getPluginInfo()(0, text, sizeof text);
    EXPECT_STREQ(text, "AAAA");
    b.getPluginInfo()(0, text, sizeof text);
    EXPECT_STREQ(text, "00IN");
    b.getPluginInfo()(2, text, sizeof text);
    EXPECT_EQ(first.Log().size(), 1u);
    EXPECT_EQ(second.Log().size(), 2u);
}

// A key ending in @ and a file name overrides the plain key for that file. Only the last part of
// the path counts, so a folder called b.tst changes nothing, and neither does the name when the
// flag says memory.
TEST_F(TestPluginTest, AnswersForOneFileStandForTheOthers) {
    TestPlugin copy(folder_.Path(), "per-file.spi",
                    {{"width", "4"}, {"width@b.tst", "9"}, {"supported@b.tst", "0"}});
    const Loaded plugin(copy.Path());
    SusiePictureInfo info{};
    const struct {
        const char* buf;
        unsigned int flag;
        long width;
    } cases[] = {{"C:\\p\\a.tst", 0, 4}, {"C:\\p\\b.tst", 0, 9}, {"b.tst", 0, 9},
                 {"C:\\b.tst\\c.tst", 0, 4}, {"b.tst", SPI_INPUT_MEMORY, 4}};
    for (const auto& c : cases) {
        ASSERT_EQ(plugin.getPictureInfo()(c.buf, 5, c.flag, &info), SPI_SUCCESS) << c.buf;
        EXPECT_EQ(info.width, c.width) << c.buf << " " << c.flag;
    }
    unsigned char head[2048] = {};
    EXPECT_EQ(plugin.isSupported()("C:\\b.tst", reinterpret_cast<DWORD_PTR>(head)), 0);
    EXPECT_EQ(plugin.isSupported()("C:\\a.tst", reinterpret_cast<DWORD_PTR>(head)), 1);
}

// The plug-in is told 128 bytes but writes 600: the 5 of its normal answer and 595 of filler. The
// buffer really has 700, so the overrun stays in memory the test owns and the last 100 bytes show
// where it ends.
TEST_F(TestPluginTest, AnOverrunWrites600BytesIntoTheInformationBuffer) {
    TestPlugin copy(folder_.Path(), "overrun.spi",
                    {{"fault", "overrun"}, {"fault-in", "GetPluginInfo"}});
    const Loaded plugin(copy.Path());
    std::string buffer(700, '#');
    EXPECT_EQ(plugin.getPluginInfo()(0, buffer.data(), 128), 4);
    EXPECT_EQ(buffer, std::string("00IN\0", 5) + std::string(595, 'x') + std::string(100, '#'));
}

// The same buffer serves both calls. After number 0 the byte behind the text is still '#', and
// only number 2 fills the range up to byte 600.
TEST_F(TestPluginTest, AFaultInGetPluginInfoCanBeKeptToOneInformationNumber) {
    TestPlugin copy(folder_.Path(), "overrun2.spi",
                    {{"fault", "overrun"}, {"fault-in", "GetPluginInfo"}, {"fault-info", "2"}});
    const Loaded plugin(copy.Path());
    std::string buffer(700, '#');
    EXPECT_EQ(plugin.getPluginInfo()(0, buffer.data(), 128), 4);
    EXPECT_EQ(buffer.substr(0, 6), std::string("00IN\0#", 6)) << "number 0 answers as usual";
    plugin.getPluginInfo()(2, buffer.data(), 128);
    EXPECT_EQ(buffer.substr(100, 500), std::string(500, 'x')) << "number 2 overruns";
}

// With report-blocks, each GetPicture first logs what became of the blocks of the call before it,
// so every check needs one more call. Attach and detach lines are read through Loads, and ClearLog
// leaves them in place.
TEST_F(TestPluginTest, RecordsWhereItRanAndWhetherItsBlocksWereFreed) {
    TestPlugin copy(folder_.Path(), "record.spi", {{"report-blocks", "1"}});
    const std::string process = std::to_string(GetCurrentProcessId());
    {
        // The inner scope unloads the module at its end, which writes the detach line that the
        // last check expects.
        const Loaded plugin(copy.Path());
        EXPECT_EQ(copy.Loads(), std::vector<std::string>{"attach " + process});
        pictureOf(plugin); // its blocks freed
        copy.ClearLog();
        HLOCAL info = nullptr, pixels = nullptr;
        ASSERT_EQ(plugin.getPicture()("a", 0, 0, &info, &pixels, nullptr, 0), SPI_SUCCESS);
        EXPECT_EQ(copy.Log().at(0), "blocks freed");
        copy.ClearLog();
        pictureOf(plugin);
        EXPECT_EQ(copy.Log().at(0), "blocks kept");
        // The blocks had to stay allocated until the call above reported them as kept.
        LocalFree(info);
        LocalFree(pixels);
    }
    EXPECT_EQ(copy.Loads(), (std::vector<std::string>{"attach " + process, "detach " + process}));
}

// Checks a variant that lacks one export. It is copied into the test's folder and loaded from
// there, and the second character pair of its path shows that the path is absolute.
TEST_F(TestPluginTest, VariantWithoutGetPluginInfo) {
    EXPECT_EQ(TestPlugin::NoGetPluginInfoPath().substr(1, 2), ":\\");
    const std::string path = folder_.PathOf("bare.spi");
    ASSERT_TRUE(CopyFileA(TestPlugin::NoGetPluginInfoPath().c_str(), path.c_str(), FALSE));
    const Loaded bare(path);
    EXPECT_FALSE(bare.exports("GetPluginInfo"));
    for (const char* name : {"IsSupported", "GetPictureInfo", "GetPicture"}) {
        EXPECT_TRUE(bare.exports(name)) << name;
    }
    // The temporary TestPlugin lasts until Loaded has been constructed. The checks below need only
    // the loaded module.
    const Loaded full(TestPlugin(folder_.Path(), "full.spi").Path());
    for (const char* name : {"GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture"}) {
        EXPECT_TRUE(full.exports(name)) << name;
    }
}

} // namespace
