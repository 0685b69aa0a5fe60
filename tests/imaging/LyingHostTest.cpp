// TSpi against a plug-in host that lies (tests/imaging/lyinghost), which
// this program finds beside itself as its spihost.exe.
#include "graphics/Bitmap.h"
#include "Spi.h"
#include "sysutils/SysUtils.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// The two calls a lie can be told in; it selects which of them the loop in the test of lies makes
// last.
enum class Call { Decode, GetPluginInfo };

// Member order matters: file is written through folder, so folder has to be built first, and it is
// also destroyed after the members declared below it.
struct LyingHost : testing::Test {
    // Milliseconds the host gets for an answer. The late reply has to run into it, so it also sets
    // how long that case takes.
    static constexpr DWORD Timeout = 1000;
    TempFolder folder;
    std::wstring file = AnsiToWide(folder.Write("picture.lie", {1, 2, 3}));
    TSpi spi{nullptr};
    TBitmap bitmap;

    LyingHost() { spi.SetTimeout(Timeout); }
    // Also runs when an ASSERT leaves a test early, so the plug-in is released before the members
    // go.
    ~LyingHost() override { spi.FreeSpi(); }

    // GetPluginInfo's answer to a number, "failed" when the call failed.
    std::string Info(int number) {
        // The filling shows whether a failed call wrote to the caller's buffer: if it did not,
        // Info returns "failed, untouched".
        char text[32] = "untouched";
        const int length = spi.GetPluginInfo(number, text, sizeof text);
        return length > 0 ? std::string(text, length) : "failed, " + std::string(text);
    }

    // A shade of the picture the host decoded, which each decode makes anew.
    COLORREF Shade() const { return bitmap.Width() == 2 ? bitmap.Pixel(0, 0) : CLR_INVALID; }
};
} // namespace

// The baseline for the lies: the same host and calls with the lie "none", so that a failure in the
// next test can be put down to the lie.
TEST_F(LyingHost, AnHonestHostIsTakenAtItsWord) {
    spi.LoadSpi("none:Decode");
    ASSERT_TRUE(spi.PluginLoaded());
    EXPECT_EQ(Info(0), "00IN");
    EXPECT_EQ(Info(2), "*.lie");
    ASSERT_EQ(spi.GetBitmap(&bitmap, file), SPI_SUCCESS);
    const COLORREF first = Shade();
    ASSERT_EQ(spi.GetBitmap(&bitmap, file), SPI_SUCCESS);
    EXPECT_NE(Shade(), first) << "the second picture is the second decode's";
    EXPECT_EQ(spi.LastFault(), TSpiFault::None);
}

// The name given to LoadSpi is the lie, a colon and the call it is told in. With "stale:Decode"
// the calls are Info(0), a decode, the decode that is lied to and Info(2). With
// "stale:GetPluginInfo" they are a decode, Info(0), Info(2), which is lied to, and a decode.
TEST_F(LyingHost, EachLieIsAFailedCallWithItsReasonAndNothingElse) {
    const struct Case {
        const char* what;
        const char* lie;
        Call call;
        int result; // GetBitmap's; GetPluginInfo's is "failed"
        // None together with SPI_OUT_OF_ORDER marks a reply that is accepted as such but carries
        // an unusable picture; the other lies count as faults of the host.
        TSpiFault fault;
    } cases[] = {
        {"the reply to the decode before", "stale:Decode", Call::Decode, SPI_OTHER_ERROR,
         TSpiFault::BadReply},
        {"the reply to the question before", "stale:GetPluginInfo", Call::GetPluginInfo, 0,
         TSpiFault::BadReply},
        {"an information block beyond the section", "info-beyond:Decode", Call::Decode,
         SPI_OTHER_ERROR, TSpiFault::BadReply},
        {"an answer beyond the section", "info-beyond:GetPluginInfo", Call::GetPluginInfo, 0,
         TSpiFault::BadReply},
        {"rows beyond the section", "rows-beyond:Decode", Call::Decode, SPI_OTHER_ERROR,
         TSpiFault::BadReply},
        {"rows that begin beyond the section", "offset-beyond:Decode", Call::Decode,
         SPI_OTHER_ERROR, TSpiFault::BadReply},
        {"a section that is none", "no-section:Decode", Call::Decode, SPI_OTHER_ERROR,
         TSpiFault::BadReply},
        {"a progress question no one asked for", "progress:Decode", Call::Decode,
         SPI_OTHER_ERROR, TSpiFault::BadReply},
        {"a header of more rows than came", "short-rows:Decode", Call::Decode, SPI_OUT_OF_ORDER,
         TSpiFault::None},
        {"a header cut short", "short-header:Decode", Call::Decode, SPI_OUT_OF_ORDER,
         TSpiFault::None},
        {"a reply after the time limit", "late:Decode", Call::Decode, SPI_OTHER_ERROR,
         TSpiFault::TimedOut},
        {"a host that ends between two calls", "exit:Decode", Call::Decode, SPI_OTHER_ERROR,
         TSpiFault::Crashed},
        {"a host that ends between two questions", "exit:GetPluginInfo", Call::GetPluginInfo, 0,
         TSpiFault::Crashed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spi.LoadSpi(c.lie);
        ASSERT_TRUE(spi.PluginLoaded());
        // Each call is answered honestly once, the one with the lie last;
        // its next is answered with the lie.
        if (c.call == Call::Decode) {
            ASSERT_EQ(Info(0), "00IN");
        }
        ASSERT_EQ(spi.GetBitmap(&bitmap, file), SPI_SUCCESS);
        // Taken from the honest decode, to be compared once the lie has been told.
        const COLORREF shade = Shade();
        if (c.call == Call::GetPluginInfo) {
            ASSERT_EQ(Info(0), "00IN");
        }
        const DWORD start = GetTickCount();
        if (c.call == Call::Decode) {
            EXPECT_EQ(spi.GetBitmap(&bitmap, file), c.result);
        } else {
            EXPECT_EQ(Info(2), "failed, untouched");
        }
        EXPECT_EQ(spi.LastFault(), c.fault);
        // The unsigned difference stays right when the tick count wraps. The limit is 1000 + 2000
        // ms, which leaves room for a slow machine beyond the timeout.
        EXPECT_LT(GetTickCount() - start, Timeout + 2000) << "given up at the limit";
        EXPECT_EQ(Shade(), shade) << "the bitmap keeps the picture it held";

        // The other call is answered, by a fresh host after a fault.
        if (c.call == Call::Decode) {
            EXPECT_EQ(Info(2), "*.lie");
        } else {
            EXPECT_EQ(spi.GetBitmap(&bitmap, file), SPI_SUCCESS);
        }
        // A call that succeeds clears the fault of the one before, so LastFault has to be read
        // straight after the call it is about.
        EXPECT_EQ(spi.LastFault(), TSpiFault::None);
        spi.FreeSpi();
    }
}
