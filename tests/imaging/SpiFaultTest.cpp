// Plug-ins that fault, hang or corrupt memory, behind TSpi.
#include "forms/Application.h"
#include "PostedCall.h"
#include "SpiFixture.h"
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {
using Answers = std::map<std::string, std::string>;

// Lends the four plug-in functions arguments to work with and lists the processes a plug-in was
// attached in, so that a test can tell a replaced host from a surviving one.
struct SpiFault : SpiFixture {
    std::vector<char> head = std::vector<char>(2048, 0);
    char text[128] = {};
    TSpi::PictureInfo record{};

    // An endless loop ends as TimedOut once this runs out, so it sets how long those cases take. A
    // test that waits for something else has to raise it.
    SpiFault() { spi.SetTimeout(1500); }

    // One call of each function, and whether its answer is the function's failure.
    struct Call {
        // cppcheck-suppress unusedStructMember
        const char* function;
        // True means failed: 0 from GetPluginInfo and IsSupported, anything but SPI_SUCCESS from
        // the other two.
        std::function<bool()> fails;
    };
    // The names double as values of the "fault-in" answer, so they must match what the plug-in
    // compares them with. The lambdas use the fixture's members, so the list must not outlive it.
    std::vector<Call> Calls() {
        return {
            {"GetPluginInfo", [&] { return spi.GetPluginInfo(0, text, sizeof text) == 0; }},
            {"IsSupported",
             [&] {
                 // The buffer's address travels as an unsigned long, which can hold it only where
                 // pointers are 32 bits wide.
                 return spi.IsSupported(picture.data(),
                                        reinterpret_cast<unsigned long>(head.data())) == 0;
             }},
            {"GetPictureInfo",
             [&] { return spi.GetPictureInfo(picture.data(), 0, 0, &record) != SPI_SUCCESS; }},
            {"GetPicture", [&] { return spi.GetBitmap(&bitmap, widePicture) != SPI_SUCCESS; }},
        };
    }

    // The processes the plug-in was loaded in, in order.
    static std::vector<std::string> Hosts(const TestPlugin& plugin) {
        // Cuts the seven characters of "attach " off, so "attach 1234" gives "1234", and skips
        // "detach" lines. A process that loaded the plug-in twice is listed twice.
        std::vector<std::string> hosts;
        for (const std::string& line : plugin.Loads())
            if (line.rfind("attach ", 0) == 0)
                hosts.push_back(line.substr(7));
        return hosts;
    }
};
} // namespace

// Runs sixteen rounds, four faults in four functions. In a round the same call is made twice,
// first with the fault and then without it, and the plug-in is never loaded again by hand.
TEST_F(SpiFault, AFaultFailsTheCallAndTheNextCallGetsAFreshHost) {
    const struct {
        const char* fault;
        TSpiFault seen;
    } faults[] = {
        {"null-write", TSpiFault::Crashed},
        {"stack-overflow", TSpiFault::Crashed},
        {"endless-loop", TSpiFault::TimedOut},
        {"heap-corruption", TSpiFault::Crashed},
    };
    TestPlugin plugin(folder.Path(), "bad.spi");
    spi.LoadSpi(plugin.Path());
    for (const auto& fault : faults) {
        for (const Call& call : Calls()) {
            const std::string name = std::string(fault.fault) + " in " + call.function;
            plugin.SetAnswers({{"fault", fault.fault}, {"fault-in", call.function}});
            // Counted before the fault, because a new host may be started at the fault or at the
            // next call; over both calls the list must grow by exactly one.
            const size_t hosts = Hosts(plugin).size();
            EXPECT_TRUE(call.fails()) << name;
            EXPECT_EQ(spi.LastFault(), fault.seen) << name;
            EXPECT_TRUE(BitmapUntouched()) << name;
            // Without the fault the same call has to succeed, which also shows that LastFault goes
            // back to None and doesn't keep the earlier fault.
            plugin.SetAnswers({});
            EXPECT_FALSE(call.fails()) << name << ", then no fault";
            EXPECT_EQ(spi.LastFault(), TSpiFault::None) << name;
            const std::vector<std::string> now = Hosts(plugin);
            ASSERT_EQ(now.size(), hosts + 1) << name;
            // The load before the loops left one entry, so there is a second last one to compare
            // with.
            EXPECT_NE(now.back(), now[now.size() - 2]) << name;
            // The call that succeeded may have put the plug-in's picture in the bitmap. The 2 by 2
            // picture is drawn again, with the brush colour still set from the fixture's
            // constructor, or BitmapUntouched would fail in the next round.
            bitmap.SetSize(2, 2);
            bitmap.Canvas().FillRect(TRect{0, 0, 2, 2});
        }
    }
    EXPECT_TRUE(spi.PluginLoaded());
}

TEST_F(SpiFault, APluginThatWritesPastTheInformationBufferFaultsThere) {
    TestPlugin plugin(folder.Path(), "overrun.spi", {{"fault", "overrun"}, {"fault-in", "GetPluginInfo"}});
    spi.LoadSpi(plugin.Path());
    // The call is told of 128 bytes, so the other 472 are there to show a write past the end.
    std::string guarded(600, '#');
    EXPECT_EQ(spi.GetPluginInfo(0, guarded.data(), 128), 0);
    EXPECT_EQ(spi.LastFault(), TSpiFault::Crashed);
    EXPECT_EQ(guarded, std::string(600, '#')) << "nothing of the overrun reaches the caller";
}

TEST_F(SpiFault, WhileThePluginWorksMessagesRunAndTheCallCanBeGivenUp) {
    TestPlugin plugin(folder.Path(), "slow.spi", {{"fault", "endless-loop"}});
    // Long enough that giving up, and not the timeout, ends the call; otherwise LastFault would be
    // TimedOut.
    spi.SetTimeout(60000);
    spi.LoadSpi(plugin.Path());
    bool handled = false;
    int asked = 0;
    // This waits in the message queue until the handler below runs ProcessMessages while the call
    // is still waiting. The handler then sees the flag set and abandons the call.
    PostCall([&] { handled = true; });
    spi.OnWaiting = [&](const TObject* sender, bool& abandon) {
        EXPECT_EQ(sender, &spi);
        ++asked;
        Application->ProcessMessages();
        abandon = handled;
    };
    EXPECT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_ABORT);
    EXPECT_EQ(spi.LastFault(), TSpiFault::Abandoned);
    EXPECT_TRUE(handled);
    EXPECT_GE(asked, 1);
    EXPECT_TRUE(BitmapUntouched());

    // The handler refers to this test's locals, and handled stays true, so it would abandon the
    // next call too.
    spi.OnWaiting = nullptr;
    plugin.SetAnswers({{"width", "3"}});
    EXPECT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_SUCCESS);
    EXPECT_EQ(bitmap.Width(), 3);
    // One attach from LoadSpi and one in the host that replaced the abandoned one.
    EXPECT_EQ(Hosts(plugin).size(), 2u);
}

TEST_F(SpiFault, TheBuffersAndTheRecordComeBackAsThePluginLeftThem) {
    TestPlugin plugin(folder.Path(), "plain.spi", {{"picture-info", "2"}});
    spi.LoadSpi(plugin.Path());
    std::string buffer(16, '#');
    EXPECT_EQ(spi.GetPluginInfo(0, buffer.data(), 8), 4);
    // The result 4 leaves out the terminator, which is written too. The explicit length 8 keeps
    // the literal from ending at its null; the bytes after it, inside and beyond the 8 offered,
    // stay '#'.
    EXPECT_EQ(buffer, std::string("00IN\0###", 8) + std::string(8, '#'));

    // Marker values that a copied record would overwrite.
    record.colorDepth = 99;
    record.hInfo = reinterpret_cast<HLOCAL>(0x1234);
    EXPECT_EQ(spi.GetPictureInfo(picture.data(), 0, 0, &record), SPI_NOT_SUPPORT);
    EXPECT_EQ(record.colorDepth, 99) << "a plug-in that fails leaves the record alone";
    // The new answers replace the old set, so "picture-info" no longer makes the call fail.
    plugin.SetAnswers({{"width", "5"}, {"depth", "8"}});
    EXPECT_EQ(spi.GetPictureInfo(picture.data(), 0, 0, &record), SPI_SUCCESS);
    EXPECT_EQ(record.width, 5);
    EXPECT_EQ(record.colorDepth, 8);
    EXPECT_EQ(record.hInfo, reinterpret_cast<HLOCAL>(0x1234)) << "the host's handles stay there";
}

TEST_F(SpiFault, IsSupportedTakesAFileHandleToo) {
    TestPlugin plugin(folder.Path(), "handle.spi", {{"supported", "7"}});
    spi.LoadSpi(plugin.Path());
    const HANDLE file = CreateFileA(picture.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The same parameter takes a buffer's address or a file handle. The answer 7 comes back as it
    // is, not reduced to 1.
    EXPECT_EQ(spi.IsSupported(picture.data(), reinterpret_cast<unsigned long>(file)), 7);
    CloseHandle(file);
    EXPECT_EQ(plugin.Log(), std::vector<std::string>{"IsSupported " + picture + " handle"});
}

namespace {
// Reaches the callback as its data argument, so it must live until GetPicture returns.
struct ProgressCalls {
    int abortAt;
    std::vector<int> numerators;
};

// A result other than zero asks for the abort, which happens when the numerator equals abortAt; -1
// matches neither 0 nor 1 and lets the decode finish.
int WINAPI AnswerProgress(int numerator, int, long data) {
    auto* calls = reinterpret_cast<ProgressCalls*>(data);
    calls->numerators.push_back(numerator);
    return numerator == calls->abortAt;
}
} // namespace

TEST_F(SpiFault, GetPictureAsksTheCallersProgressCallbackAndHandsOverLocalBlocks) {
    TestPlugin plugin(folder.Path(), "progress.spi", {{"progress", "1"}, {"width", "6"}});
    spi.LoadSpi(plugin.Path());
    for (int abortAt : {-1, 0, 1}) {
        ProgressCalls calls{abortAt, {}};
        HLOCAL info = nullptr, pixels = nullptr;
        const int result = spi.GetPicture(picture.data(), 0, 0, &info, &pixels, AnswerProgress,
                                          reinterpret_cast<long>(&calls));
        // Aborting at 0 means 1 is never reported, while aborting at 1 leaves both in the list.
        const std::vector<int> asked = abortAt == 0 ? std::vector<int>{0} : std::vector<int>{0, 1};
        EXPECT_EQ(calls.numerators, asked) << abortAt;
        if (abortAt >= 0) {
            EXPECT_EQ(result, SPI_ABORT) << abortAt;
            continue;
        }
        ASSERT_EQ(result, SPI_SUCCESS);
        const TPictureBlocks blocks(info, pixels);
        BitmapFileLayout layout;
        ASSERT_TRUE(blocks.Check(layout));
        EXPECT_EQ(layout.Width, 6);
    }
}

TEST(SharedSection, RangesOutsideTheViewAreRefused) {
    const TSharedSection section = TSharedSection::Create(100);
    ASSERT_TRUE(section.Mapped());
    // The size may be more than the 100 asked for, so the ranges below are built from the real
    // one.
    const size_t size = section.Size();
    ASSERT_GE(size, 100u);
    // An empty range at the very end is held, one starting past it is not. In the last two cases
    // offset plus length wraps round to 0 and 1, so a check that merely adds them would let them
    // through.
    const struct {
        size_t offset, length;
        bool held;
    } cases[] = {
        {0, size, true},      {size, 0, true},      {0, size + 1, false},
        {size + 1, 0, false}, {1, size, false},     {size / 2, size / 2, true},
        {1, SIZE_MAX, false}, {SIZE_MAX, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(section.Holds(c.offset, c.length), c.held) << c.offset << " + " << c.length;
    // A section that was never created has no view, so not even one byte is in range.
    EXPECT_FALSE(TSharedSection().Holds(0, 1));
}
