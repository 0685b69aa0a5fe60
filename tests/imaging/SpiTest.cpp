/*
 * Drives TSpi from the caller's side: without a plug-in, through loading and release, and through
 * decoding files into a TBitmap or a TSpiPicture. A typical test puts a TestPlugin in the
 * fixture's folder, scripts it with key and value answers, loads it, makes a call, and then
 * compares the result, the pixels and the plug-in's own log. The load lines carry the process the
 * plug-in was attached in, which is how the tests follow hosts. Log lines pile up until ClearLog,
 * and LastBlocksFreed replaces the answers and decodes once more, so both have to come at the
 * right point of a round.
 */
#include "BitmapSamples.h"
#include "classes/ScopeExit.h"
#include "DialogAnswerer.h"
#include "forms/Application.h"
#include "SpiFixture.h"
#include "sysutils/SysUtils.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// The message goes on with the function's name in brackets, which the tests append.
const std::string kNotLoaded = "PluginがLoadされていません";

} // namespace

TEST_F(SpiFixture, EveryCallWithoutAPluginSaysSoOnceAndFails) {
    char buffer[16];
    HLOCAL info = nullptr, pixels = nullptr;
    TSpi::PictureInfo record{};
    const struct {
        // Compared with the dialog's text to the letter, "IsSpported" included.
        const char* name;
        std::function<int()> call;
        int failure;
    } calls[] = {
        {"GetPluginInfo", [&] { return spi.GetPluginInfo(0, buffer, sizeof buffer); }, 0},
        {"IsSpported", [&] { return spi.IsSupported(picture.data(), 0); }, 0},
        {"GetPictureInfo", [&] { return spi.GetPictureInfo(picture.data(), 0, 0, &record); }, -1},
        {"GetPicture",
         [&] { return spi.GetPicture(picture.data(), 0, 0, &info, &pixels, nullptr, 0); }, -1},
    };
    for (const auto& c : calls) {
        // Set up before the call, because a modal message holds the call up until it is answered.
        // A new one in each round ties the text to its own call.
        DialogAnswerer answer;
        EXPECT_EQ(c.call(), c.failure) << c.name;
        ASSERT_TRUE(answer.Wait()) << c.name;
        EXPECT_EQ(answer.Text(), kNotLoaded + "(" + c.name + ")");
        EXPECT_EQ(answer.Caption(), Application->Title());
    }
}

// A decode first asks whether the file is supported. With no plug-in that question already fails,
// so the one message names it and no second one comes for GetPicture.
TEST_F(SpiFixture, GetBitmapWithoutAPluginFailsWithTwoAndClosesTheFile) {
    DialogAnswerer answer(IDOK, "", 2, 2000);
    EXPECT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_NOT_SUPPORT);
    answer.Wait();
    EXPECT_EQ(answer.Texts(), (std::vector<std::string>{kNotLoaded + "(IsSpported)"}));
    EXPECT_TRUE(BitmapUntouched());
    // Windows refuses to delete a file that is open without delete sharing, so this would fail if
    // the decode had kept such a handle.
    EXPECT_TRUE(DeleteFileA(picture.c_str()));
}

TEST_F(SpiFixture, LoadingReleasesTheLibraryBeforeAndNonLibrariesLeaveItUnloaded) {
    TestPlugin first(folder.Path(), "first.spi");
    TestPlugin second(folder.Path(), "second.spi");
    spi.LoadSpi(first.Path());
    EXPECT_TRUE(spi.PluginLoaded());
    ASSERT_EQ(first.Loads().size(), 1u);
    // A load line is "attach", a space and the process id; what follows the space is the id.
    const std::string host = first.Loads()[0].substr(first.Loads()[0].find(' ') + 1);
    EXPECT_NE(host, std::to_string(GetCurrentProcessId())) << "in a process of its own";
    spi.LoadSpi(second.Path());
    // The old library is detached in the process that the new one is then attached in, so changing
    // plug-ins does not cost a new host.
    EXPECT_EQ(first.Loads(), (std::vector<std::string>{"attach " + host, "detach " + host}));
    EXPECT_EQ(second.Loads(), std::vector<std::string>{"attach " + host}) << "the same host";

    const std::string garbage =
        folder.Write("garbage.spi", {'n', 'o', 't', ' ', 'a', ' ', 'd', 'l', 'l'});
    // The load fails, yet the plug-in before it has been released: its lines are now an attach and
    // a detach. A failed load therefore doesn't fall back to the former plug-in.
    spi.LoadSpi(garbage);
    EXPECT_FALSE(spi.PluginLoaded());
    EXPECT_EQ(second.Loads().size(), 2u);
    // Freeing with nothing loaded must do no harm; the fixture's destructor does it once more.
    spi.FreeSpi();
    EXPECT_FALSE(spi.PluginLoaded());
}

TEST_F(SpiFixture, FreeingReleasesTheLibraryBeforeItsHostGoes) {
    TestPlugin plugin(folder.Path(), "png.spi");
    spi.LoadSpi(plugin.Path());
    ASSERT_EQ(plugin.Loads().size(), 1u);
    // The id has to be noted now, since it is needed to find the process after the release.
    const std::string host = plugin.Loads()[0].substr(plugin.Loads()[0].find(' ') + 1);
    spi.FreeSpi();
    // The detach line shows that the library was let go in an orderly way before its process
    // ended.
    EXPECT_EQ(plugin.Loads(), (std::vector<std::string>{"attach " + host, "detach " + host}));
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(host));
    // No handle means the process has already gone, which is as good as seeing it end within five
    // seconds.
    if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "the host ends";
        CloseHandle(process);
    }
}

// One that deadlocks there, as a library that waits in its DllMain for a
// thread of its own does, costs a moment: its host is ended, and the next
// plug-in loads into a new one.
TEST_F(SpiFixture, APluginThatHangsInItsReleaseHoldsNothingUpAndLeavesNoHost) {
    // The fault sits in "detach", so loading works as usual and the hang comes at the release.
    TestPlugin stuck(folder.Path(), "stuck.spi", {{"fault", "endless-loop"}, {"fault-in", "detach"}});
    TestPlugin next(folder.Path(), "next.spi");
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<TSpi>&)> release;
        bool loadsNext;
    } cases[] = {
        {"another loaded", [&](std::unique_ptr<TSpi>& s) { s->LoadSpi(next.Path()); }, true},
        {"freed", [](std::unique_ptr<TSpi>& s) { s->FreeSpi(); }, false},
        {"its caller gone", [](std::unique_ptr<TSpi>& s) { s.reset(); }, false},
    };
    for (const auto& c : cases) {
        // The test makes its own TSpi instead of using the fixture's, because the last case
        // releases the plug-in by destroying the object.
        auto owned = std::make_unique<TSpi>(nullptr);
        // Far longer than the release may take.
        owned->SetTimeout(20000);
        owned->LoadSpi(stuck.Path());
        ASSERT_TRUE(owned->PluginLoaded()) << c.name;
        // The lines of earlier rounds are still in the list, so the last one belongs to this load.
        const std::string host = stuck.Loads().back().substr(stuck.Loads().back().find(' ') + 1);
        const DWORD start = GetTickCount();
        c.release(owned);
        // The limit is a quarter of the call timeout set above, so a release that waited the
        // timeout out would fail here.
        EXPECT_LT(GetTickCount() - start, 5000u) << c.name;
        // The host was not simply ended: the plug-in was told to detach first and wrote this line
        // before it hung.
        EXPECT_EQ(stuck.Loads().back(), "detach " + host) << c.name << ": asked to release it";
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(host));
        EXPECT_TRUE(!process || WaitForSingleObject(process, 5000) == WAIT_OBJECT_0) << c.name;
        if (process)
            CloseHandle(process);
        if (!c.loadsNext)
            continue;
        EXPECT_TRUE(owned->PluginLoaded());
        // This is reached in one case alone, so a single load is expected, and it must name
        // another process than the stuck one.
        ASSERT_EQ(next.Loads().size(), 1u);
        EXPECT_NE(next.Loads()[0], "attach " + host);
    }
}

// A plug-in named as the program finds it, in the current directory, is that
// file: not one of the same name beside the host, which the system's search
// order would try first.
TEST_F(SpiFixture, ABareNameLoadsTheFileOfTheCurrentDirectoryOnly) {
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    // Keeps what stands before the last backslash: "C:\tests\run.exe" gives "C:\tests".
    const std::string programFolder(program, std::string(program, length).find_last_of('\\'));
    // The process id keeps test runs at the same time from using each other's file in the shared
    // program folder.
    const std::string name = "beside" + std::to_string(GetCurrentProcessId()) + ".spi";
    TestPlugin wanted(folder.Path(), name);
    // The decoy, under the same name in the folder that the system would search first.
    TestPlugin besideHost(programFolder, name);
    // The decoy lies outside the temporary folder, so its files are deleted here. As this is
    // declared after besideHost, it runs while the path still exists, even if an assertion ends
    // the test early.
    const TScopeExit removeBesideHost([&] {
        for (const char* suffix : {"", ".answers", ".log", ".modules"})
            DeleteFileA((besideHost.Path() + suffix).c_str());
    });
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    // The current directory belongs to the whole process, and Windows does not remove a directory
    // that is current. Locals go before the fixture's members, so it is restored before the
    // temporary folder is destroyed.
    const TScopeExit restoreDirectory([&] { SetCurrentDirectoryA(previous); });
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));

    spi.LoadSpi(name);
    EXPECT_TRUE(spi.PluginLoaded());
    // Freed before the lines are counted, so that the detach is among them.
    spi.FreeSpi();
    EXPECT_EQ(wanted.Loads().size(), 2u) << "attached and detached";
    EXPECT_EQ(besideHost.Loads(), std::vector<std::string>{});
}

TEST_F(SpiFixture, MissingEntryPointFailsWithoutAMessage) {
    const std::string path = folder.PathOf("nogetinfo.spi");
    ASSERT_TRUE(CopyFileA(TestPlugin::NoGetPluginInfoPath().c_str(), path.c_str(), FALSE));
    spi.LoadSpi(path);
    // A missing function does not stop the load; it shows up when that function is called.
    ASSERT_TRUE(spi.PluginLoaded());
    char buffer[8];
    EXPECT_EQ(spi.GetPluginInfo(0, buffer, sizeof buffer), 0);
    // "#32770" is the window class of Windows dialogs, so an empty list means that no message is
    // open. The message is kept for calls with no plug-in loaded.
    EXPECT_TRUE(ProcessWindows("#32770").empty());
}

TEST_F(SpiFixture, DecodedPictureFillsTheBitmapTheRightWayUpAndBothBlocksGo) {
    TestPlugin plugin(folder.Path(), "rows.spi");
    spi.LoadSpi(plugin.Path());
    // A positive height in a bitmap header means rows stored from the bottom up, a negative one
    // from the top down. Both must give red on top, blue at the bottom and a height of 3.
    for (const char* height : {"3", "-3"}) {
        plugin.SetAnswers(
            {{"width", "5"}, {"height", height}, {"rowcolors", "ff0000,00ff00,0000ff"}});
        // The log would otherwise still hold the lines of the round before, and the count of two
        // below would not hold.
        plugin.ClearLog();
        ASSERT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_SUCCESS) << height;
        EXPECT_EQ(bitmap.Width(), 5);
        EXPECT_EQ(bitmap.Height(), 3);
        EXPECT_EQ(bitmap.Pixel(4, 0), RGB(255, 0, 0)) << height;
        EXPECT_EQ(bitmap.Pixel(0, 2), RGB(0, 0, 255)) << height;
        const std::vector<std::string> log = plugin.Log();
        ASSERT_EQ(log.size(), 2u);
        // The digits are the first four bytes of the fixture's file, 0x89 and "PNG": the plug-in
        // is shown the start of the file itself.
        EXPECT_EQ(log[0], "IsSupported " + picture + " buffer 89504e47");
        // Comes last in the round, since it clears the log and replaces the answers.
        EXPECT_TRUE(LastBlocksFreed(plugin)) << height;
    }
}

TEST_F(SpiFixture, ADecodeGivenARecordBringsThePluginsDescriptionOfTheFileItDecoded) {
    TestPlugin plugin(folder.Path(), "described.spi");
    spi.LoadSpi(plugin.Path());
    // The picture is 5 wide and its description says 50, so a width taken from the wrong place
    // shows. In the second case the description fails with 2, the decode still succeeds and the
    // record keeps its -1.
    const struct {
        const char* pictureInfo;
        int described;
        long width; // the record's afterwards
    } cases[] = {{"ok", SPI_SUCCESS, 50}, {"2", 2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictureInfo);
        plugin.SetAnswers({{"width", "5"},
                           {"info-width", "50"},
                           {"info-height", "30"},
                           {"depth", "8"},
                           {"picture-info", c.pictureInfo}});
        plugin.ClearLog();
        TSpiPicture decoded;
        SusiePictureInfo info{};
        info.width = -1;
        // A value from neither case, so the test sees that Decode really stored a result.
        int described = -7;
        ASSERT_EQ(spi.Decode(widePicture, decoded, &info, &described), SPI_SUCCESS);
        EXPECT_EQ(decoded.Layout().Width, 5);
        EXPECT_EQ(described, c.described);
        EXPECT_EQ(info.width, c.width);
        if (c.described == SPI_SUCCESS) {
            EXPECT_EQ(info.height, 30);
            EXPECT_EQ(info.colorDepth, 8);
        }
        // The second line is compared with itself, so its text is left open; what counts is that
        // there are three lines, with the description asked for last.
        EXPECT_EQ(plugin.Log(), (std::vector<std::string>{
                                    "IsSupported " + picture + " buffer 89504e47",
                                    plugin.Log().at(1),
                                    "GetPictureInfo " + picture + " 0 0",
                                }));
    }
    // A decode that fails asks for no description.
    plugin.SetAnswers({{"picture", "2"}});
    plugin.ClearLog();
    TSpiPicture decoded;
    SusiePictureInfo info{};
    int described = -7;
    EXPECT_EQ(spi.Decode(widePicture, decoded, &info, &described), 2);
    // The result is written even though the plug-in was not asked, so a caller does not read what
    // its variable held before.
    EXPECT_EQ(described, SPI_NO_FUNCTION);
    EXPECT_EQ(plugin.Log().size(), 2u);
}

// The rows stay where the host put them, mapped for as long as they are
// held, whatever becomes of the host.
TEST_F(SpiFixture, ADecodedPictureOutlivesItsHost) {
    TestPlugin plugin(folder.Path(), "rows.spi",
                      {{"width", "5"}, {"height", "3"}, {"rowcolors", "ff0000,00ff00,0000ff"}});
    spi.LoadSpi(plugin.Path());
    TSpiPicture decoded;
    ASSERT_EQ(spi.Decode(widePicture, decoded), SPI_SUCCESS);
    EXPECT_EQ(decoded.Layout().Width, 5);
    EXPECT_EQ(decoded.Layout().BitCount, 24);
    // The host is released before the rows are copied, so they can come only from what the picture
    // itself holds.
    spi.FreeSpi();
    ASSERT_TRUE(decoded.CopyTo(bitmap));
    EXPECT_EQ(bitmap.Pixel(4, 0), RGB(255, 0, 0));
    EXPECT_EQ(bitmap.Pixel(0, 2), RGB(0, 0, 255));

    spi.LoadSpi(plugin.Path());
    // The same object is decoded into again: a failure must also drop the picture it held from the
    // first decode, or Held would still be true.
    plugin.SetAnswers({{"picture", "4"}});
    EXPECT_EQ(spi.Decode(widePicture, decoded), SPI_NO_MEMORY);
    EXPECT_FALSE(decoded.Held());
}

// A large picture that the caller keeps is shown from where the plug-in
// wrote it, however the plug-in made its block, and keeps its rows while the
// host reads more.
TEST_F(SpiFixture, ALargePictureKeptShowsWhatThePluginWroteHoweverItMadeItsBlock) {
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 160, 0), black = RGB(0, 0, 0);
    // 600 rows of 1,800 bytes: more than a megabyte.
    const std::map<std::string, std::string> large = {
        {"width", "600"}, {"height", "600"}, {"rowcolors", "ff0000"}, {"color", "00a000"}};
    // The top row is red and the rest green, so a picture upside down or shifted shows. With one
    // written row everything above the bottom stays black. The case of height 1200 needs 2,160,000
    // bytes but starts with a block of 1,048,576; the 4,000,000 of another is more than its
    // 1,080,000.
    const struct {
        const char* what;
        std::map<std::string, std::string> answers;
        COLORREF top;
    } cases[] = {
        // First, while the host's section holds less than the final block.
        {"made smaller first", {{"height", "1200"}, {"pixel-bytes-first", "1048576"}}, red},
        {"movable", {}, red},
        {"fixed", {{"allocate", "fixed"}}, red},
        {"global", {{"allocate", "global"}}, red},
        {"top-down", {{"height", "-600"}}, red},
        {"made larger first", {{"pixel-bytes-first", "4000000"}}, red},
        {"after a large block freed", {{"scratch-bytes", "3000000"}}, red},
        {"only its bottom row written", {{"written-rows", "1"}}, black},
    };
    TestPlugin plugin(folder.Path(), "large.spi");
    spi.LoadSpi(plugin.Path());
    std::vector<std::unique_ptr<TBitmap>> shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A picture the caller copies leaves its rows in the host's section.
        std::map<std::string, std::string> white = large;
        // White appears in none of the expected pixels, so anything left over from this decode
        // stands out in the next, above all in the rows that the last case never writes.
        white["color"] = white["rowcolors"] = "ffffff";
        plugin.SetAnswers(white);
        TSpiPicture copied;
        ASSERT_EQ(spi.Decode(widePicture, copied), SPI_SUCCESS);

        std::map<std::string, std::string> answers = c.answers;
        // A map's insert leaves existing keys alone, so the case's own height of 1200 or -600 wins
        // over the 600 of the common answers.
        answers.insert(large.begin(), large.end());
        plugin.SetAnswers(answers);
        TSpiPicture kept;
        // Begin, await and end must come in this order. The flag given to BeginDecode asks to keep
        // the picture, which the plain Decode above did not do.
        spi.BeginDecode(TSpiCall::Decode, widePicture, nullptr, true);
        spi.AwaitDecode();
        ASSERT_EQ(spi.EndDecode(kept, nullptr, nullptr), SPI_SUCCESS);
        // The bitmaps are collected and looked at after the last decode, so that a later picture
        // written over an earlier one would be seen.
        shown.push_back(std::make_unique<TBitmap>());
        ASSERT_TRUE(kept.CopyTo(*shown.back()));
        // A fixed block's handle is its bytes: the plug-in cannot tell them freed.
        if (answers["allocate"] != "fixed") {
            EXPECT_TRUE(LastBlocksFreed(plugin));
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const TBitmap& picture = *shown[i];
        EXPECT_EQ(picture.Width(), 600) << cases[i].what;
        // The far end of the top row is read, which also catches rows of the wrong length.
        EXPECT_EQ(picture.Pixel(599, 0), cases[i].top) << cases[i].what;
        // Row 300 lies below the red row in all cases and is green unless the plug-in wrote just
        // the bottom row.
        EXPECT_EQ(picture.Pixel(0, 300), cases[i].top == black ? black : green) << cases[i].what;
        EXPECT_EQ(picture.Pixel(300, picture.Height() - 1), green) << cases[i].what;
    }
}

TEST_F(SpiFixture, PictureKeepsItsColoursInABitmapThatHeldAPalettedOne) {
    TestPlugin plugin(folder.Path(), "deep.spi",
                      {{"width", "2"}, {"height", "1"}, {"color", "1e90ff"}});
    BitmapSample mono;
    mono.BitCount = 1;
    bitmap.LoadFromFile(folder.Write("mono.bmp", MakeBitmapFile(mono)));
    // Makes sure that the test starts from a one-bit bitmap. If the decode kept that format, the
    // blue below would turn into one of two colours.
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf1bit);
    spi.LoadSpi(plugin.Path());
    ASSERT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_SUCCESS);
    EXPECT_EQ(bitmap.Pixel(1, 0), RGB(0x1e, 0x90, 0xff));
}

// RLE data may end before it has set every pixel; what it skips must not
// show the bitmap's previous picture.
TEST_F(SpiFixture, PixelsThatRleSkipsLookTheSameWhateverTheBitmapHeldBefore) {
    const std::map<std::string, std::string> rle = {
        {"width", "8"},      {"height", "8"},           {"bits", "8"}, {"compression", "1"},
        {"color", "00ff00"}, {"pixel-data", "08010001"}}; // the bottom row, then the end
    TestPlugin plugin(folder.Path(), "rle.spi", rle);
    spi.LoadSpi(plugin.Path());
    // The reference: a bitmap with no earlier picture, against which the used one is compared.
    TBitmap fresh;
    ASSERT_EQ(spi.GetBitmap(&fresh, widePicture), SPI_SUCCESS);
    ASSERT_EQ(fresh.Pixel(3, 7), RGB(0, 255, 0));

    // Fills the bitmap with red first. The pixel at 3, 3 lies in the rows that the RLE data skips,
    // so red left there would differ from the fresh bitmap.
    plugin.SetAnswers({{"width", "8"}, {"height", "8"}, {"color", "ff0000"}});
    ASSERT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_SUCCESS);
    ASSERT_EQ(bitmap.Pixel(3, 3), RGB(255, 0, 0));
    plugin.SetAnswers(rle);
    ASSERT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_SUCCESS);
    for (int y = 0; y < 8; ++y) {
        // Skipped pixels are compared with the fresh bitmap's and not with a fixed colour, since
        // what matters is that the old picture has no say.
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(bitmap.Pixel(x, y), fresh.Pixel(x, y)) << x << "," << y;
    }
}

TEST_F(SpiFixture, PluginThatDoesNotReadTheFileIsNotAskedToDecodeIt) {
    TestPlugin plugin(folder.Path(), "other.spi", {{"supported", "0"}});
    spi.LoadSpi(plugin.Path());
    EXPECT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_NOT_SUPPORT);
    // Count matches the start of a line, so this rules out GetPictureInfo lines as well.
    EXPECT_EQ(Count(plugin.Log(), "GetPicture"), 0);
    EXPECT_TRUE(BitmapUntouched());
}

TEST_F(SpiFixture, FileThatCannotBeOpenedNeverReachesThePlugin) {
    TestPlugin plugin(folder.Path(), "png.spi");
    spi.LoadSpi(plugin.Path());
    EXPECT_NE(spi.GetBitmap(&bitmap, folder.PathOf(L"missing.png")), SPI_SUCCESS);
    // The log is empty, without even an IsSupported line, so the file is opened before the plug-in
    // is asked anything.
    EXPECT_TRUE(plugin.Log().empty());
    EXPECT_TRUE(BitmapUntouched());
}

TEST_F(SpiFixture, PluginErrorIsPassedThroughWithoutAMessage) {
    TestPlugin plugin(folder.Path(), "broken.spi", {{"picture", "4"}});
    spi.LoadSpi(plugin.Path());
    // The plug-in's own code 4 reaches the caller, not a general failure.
    EXPECT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_NO_MEMORY);
    EXPECT_TRUE(BitmapUntouched());
    EXPECT_TRUE(ProcessWindows("#32770").empty());
}

// A plug-in that claims success must still hand over a picture its header
// describes honestly; otherwise the file counts as not decoded.
TEST_F(SpiFixture, DishonestHeadersAreRefusedAndTheirBlocksFreed) {
    // Each set breaks one thing between header and data. An 8-bit picture with a full palette
    // needs 40 bytes of header and 256 times 4 of colours, 1,064 in all, so 100 cannot hold it.
    // 100,000 by 100,000 pixels give a size that no longer fits in 32 bits.
    const std::map<std::string, std::string> cases[] = {
        {{"header-width", "0"}},
        {{"header-width", "-4"}},
        {{"header-height", "0"}},
        {{"header-bits", "7"}},
        {{"header-compression", "9"}},
        {{"pixel-bytes", "10"}},
        {{"info-bytes", "20"}},
        {{"header-size", "1000"}},
        {{"header-width", "100000"}, {"header-height", "100000"}},
        {{"bits", "8"}, {"info-bytes", "100"}},
    };
    TestPlugin plugin(folder.Path(), "liar.spi");
    spi.LoadSpi(plugin.Path());
    for (const auto& answers : cases) {
        plugin.SetAnswers(answers);
        plugin.ClearLog();
        // The key shown is the first in alphabetical order, so the pair of large sizes is reported
        // as "header-height".
        EXPECT_NE(spi.GetBitmap(&bitmap, widePicture), SPI_SUCCESS) << answers.begin()->first;
        EXPECT_TRUE(BitmapUntouched()) << answers.begin()->first;
        // Refusing the picture doesn't release the caller's side from freeing both blocks. The
        // check replaces the answers, which the next round sets again.
        EXPECT_TRUE(LastBlocksFreed(plugin)) << answers.begin()->first;
    }
}

// A path the code page cannot name exactly never reaches the plug-in: its
// best-fit form may name another file, and "?" is a wildcard.
TEST_F(SpiFixture, FileWithoutAnExactAnsiPathIsGivenInMemoryByItsOwnBytes) {
    TestPlugin plugin(folder.Path(), "mem.spi", {{"width", "6"}, {"depth", "8"}});
    // The name that a best-fit conversion would turn the accented one into. Its contents differ,
    // so reading the wrong file would show in the log.
    const std::string plain = folder.Write("cafe.tst", {'p', 'l', 'a', 'i', 'n'});
    // The case needs an ANSI code page without this letter, as 932 is; where the letter exists,
    // the path has an exact form.
    const std::wstring accented = folder.Write(L"caf\u00e9.tst", {'C', 'A', 'F', 'E', 1, 2, 3});
    spi.LoadSpi(plugin.Path());
    ASSERT_EQ(spi.GetBitmap(&bitmap, accented), SPI_SUCCESS);
    EXPECT_EQ(bitmap.Width(), 6);
    TSpi::PictureInfo info{};
    EXPECT_EQ(spi.GetPictureInfo(accented, &info), SPI_SUCCESS);
    EXPECT_EQ(info.colorDepth, 8);
    std::vector<std::string> log = plugin.Log();
    ASSERT_EQ(log.size(), 3u);
    // The name is cut down to its extension, and the hex digits spell "CAFE", the start of the
    // accented file.
    EXPECT_EQ(log[0], "IsSupported |.tst buffer 43414645") << "its own first bytes";
    // The file is 7 bytes long and comes with the flag 1 for memory, where a file given by name
    // has 0 and 0. The rest of the line is left open.
    EXPECT_EQ(log[1].rfind("GetPicture <memory> 7 1 ", 0), 0u) << log[1];
    EXPECT_EQ(log[2], "GetPictureInfo <memory> 7 1");

    plugin.ClearLog();
    ASSERT_EQ(spi.GetBitmap(&bitmap, TextToWide(plain)), SPI_SUCCESS);
    EXPECT_EQ(spi.GetPictureInfo(TextToWide(plain), &info), SPI_SUCCESS);
    log = plugin.Log();
    ASSERT_EQ(log.size(), 3u);
    // These digits spell "plai", so this time it is the other file, given by its full path.
    EXPECT_EQ(log[0], "IsSupported " + plain + " buffer 706c6169") << "a plain name as it was";
    EXPECT_EQ(log[1].rfind("GetPicture " + plain + " 0 0 ", 0), 0u) << log[1];
    EXPECT_EQ(log[2], "GetPictureInfo " + plain + " 0 0");
}

TEST_F(SpiFixture, PluginThatReadsOnlyFilesLeavesAFileInMemoryUndecoded) {
    TestPlugin plugin(folder.Path(), "files.spi", {{"memory", "2"}});
    const std::wstring korean = folder.Write(L"\ud55c.tst", {1, 2, 3});
    spi.LoadSpi(plugin.Path());
    EXPECT_EQ(spi.GetBitmap(&bitmap, korean), SPI_NOT_SUPPORT);
    EXPECT_TRUE(BitmapUntouched());
    TSpi::PictureInfo info{};
    // A marker that must survive the refused call.
    info.colorDepth = 99;
    EXPECT_EQ(spi.GetPictureInfo(korean, &info), SPI_NOT_SUPPORT);
    EXPECT_EQ(info.colorDepth, 99);
    EXPECT_EQ(spi.GetBitmap(&bitmap, widePicture), SPI_SUCCESS) << "files by name still decode";
    // "?" is what a conversion puts in place of a letter it cannot express, so finding one would
    // mean that the Korean path had been passed on after all.
    for (const std::string& line : plugin.Log())
        EXPECT_EQ(line.find('?'), std::string::npos) << line;
}

// As on the program's window thread, where a plug-in ran before it had a host.
TEST_F(SpiFixture, PluginsRunInASingleThreadedComApartment) {
    TestPlugin plugin(folder.Path(), "com.spi", {{"apartment", "1"}});
    spi.LoadSpi(plugin.Path());
    char head[2048] = {};
    EXPECT_EQ(spi.IsSupported(picture.data(), reinterpret_cast<unsigned long>(head)), 1);
}
