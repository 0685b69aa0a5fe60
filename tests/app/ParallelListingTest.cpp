// A listing whose plug-in files are decoded in several hosts at once.
#include "DialogAnswerer.h"
#include "MessagePump.h"
#include "PostedCall.h"
#include "ScanFixture.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {
struct ParallelListing : testing::Test, ScanFixture {
    // What the user sees of the list: each row's texts and thumbnail middle.
    std::vector<std::string> Shown() {
        std::vector<std::string> rows;
        for (int i = 0; i < window->ListView1->ItemCount(); ++i) {
            TListItem& item = *window->ListView1->Items(i);
            char middle[16];
            std::snprintf(middle, sizeof middle, "%06lx",
                          ThumbnailPixel(item.ImageIndex(), 48, 48));
            rows.push_back(item.Caption() + " | " + item.SubItem(3) + " | " + item.SubItem(4) +
                           " | " + middle);
        }
        return rows;
    }

    bool Idle() const { return !window->sbRead->Down() && window->DriveComboEx1->Enabled(); }

    int Asked(const TestPlugin& plugin, const std::string& prefix) {
        const std::vector<std::string> log = plugin.Log();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        }));
    }

    // The processes the plug-in was loaded into since the record had lines.
    std::vector<DWORD> LoadedIn(const TestPlugin& plugin, std::size_t since) {
        std::vector<DWORD> processes;
        const std::vector<std::string> loads = plugin.Loads();
        for (std::size_t i = since; i < loads.size(); ++i)
            if (loads[i].rfind("attach ", 0) == 0)
                processes.push_back(std::stoul(loads[i].substr(7)));
        return processes;
    }

    // Once that many have loaded it, or the time is up: the hosts that read
    // ahead load it on threads of their own, also after a short listing ended.
    std::vector<DWORD> AwaitLoadedIn(const TestPlugin& plugin, std::size_t since,
                                     std::size_t wanted) {
        PumpUntil([&] { return LoadedIn(plugin, since).size() >= wanted; }, 10000);
        return LoadedIn(plugin, since);
    }

    // The pictures listed in a fresh window reading in four hosts, each of
    // which has the plug-in loaded when this returns.
    void ListInFourHosts(const TestPlugin& plugin, std::initializer_list<const char*> names) {
        for (const char* name : names)
            Picture(name, {1});
        MakeWindow();
        window->ReadAheadHosts = 4;
        ChooseEntry("*.png");
        const std::size_t before = plugin.Loads().size();
        Select(pictures);
        ASSERT_EQ(window->ListView1->ItemCount(), static_cast<int>(names.size()));
        EXPECT_EQ(AwaitLoadedIn(plugin, before, 4).size(), 4u) << "one host for each slot";
    }
};
} // namespace

namespace {
// Fourteen files of six colours, the earlier ones slower, so that later ones
// are decoded first.
std::map<std::string, std::string> MixedAnswers(ScanFixture& fixture) {
    std::map<std::string, std::string> answers{{"filter", "*.png"}, {"width", "96"},
                                               {"height", "96"}};
    const char* colours[] = {"ff0000", "00ff00", "0000ff", "ffff00", "00ffff", "ff00ff"};
    for (int i = 0; i < 14; ++i) {
        const std::string name = "f" + std::to_string(10 + i) + ".png";
        fixture.Picture(name, {1});
        answers["color@" + name] = colours[i % 6];
        answers["preview-color@" + name] = colours[i % 6];
        answers["delay@" + name] = std::to_string((14 - i) * 15);
    }
    return answers;
}
} // namespace

TEST_F(ParallelListing, ShowsWhatAListingOfOneFileAtATimeShows) {
    // Without previews: files that fault, hang, decline or lie among good ones.
    // With previews: one whose preview faults, which is then read whole, and
    // no file's fault; the previews and the pictures look the same.
    const struct {
        const char* name;
        bool previews;
        std::map<std::string, std::string> answers;
        int asked; // IsSupported calls in a listing
    } cases[] = {
        {"pictures",
         false,
         {{"fault@f12.png", "null-write"},
          {"fault@f13.png", "endless-loop"},
          {"picture@f15.png", "2"},
          {"fault@f17.png", "stack-overflow"},
          {"fault-in@f17.png", "IsSupported"},
          {"width@f19.png", "40"},
          {"info-width@f19.png", "40"}},
         14},
        {"previews",
         true,
         {{"preview", "ok"},
          {"info-width", "96"},
          {"info-height", "96"},
          {"fault@f19.png", "null-write"},
          {"fault-in@f19.png", "GetPreview"}},
         15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> serial, box;
        for (const int hosts : {1, 4}) {
            SCOPED_TRACE(std::to_string(hosts) + " hosts");
            // A fresh window, which has asked the plug-in for no preview yet,
            // and every file read afresh.
            window.reset();
            if (!previousDirectory.empty())
                SetCurrentDirectoryA(previousDirectory.c_str());
            loaded.clear();
            std::map<std::string, std::string> answers = MixedAnswers(*this);
            for (const auto& [key, value] : c.answers)
                answers[key] = value;
            if (c.previews)
                loaded.push_back(std::make_unique<TestPlugin>(TestPlugin::WithPreview{}, plugins,
                                                              "mixed.spi", answers));
            else
                Plugin("mixed.spi", answers);
            TestPlugin& plugin = *loaded.back();
            MakeWindow();
            window->mnuOption_cache_emptyClick(nullptr);
            window->Spi1->SetTimeout(1500);
            window->ReadAheadHosts = hosts;
            ChooseEntry("*.png");
            DialogAnswerer answer(IDOK, "", 1, c.previews ? 1000 : 30000);
            Select(pictures);
            EXPECT_EQ(answer.Wait(), !c.previews);
            ASSERT_EQ(window->ListView1->ItemCount(), 14);
            EXPECT_EQ(Asked(plugin, "IsSupported "), c.asked) << "each file read once";
            if (hosts == 1) {
                serial = Shown();
                box = answer.Texts();
                continue;
            }
            EXPECT_EQ(Shown(), serial);
            EXPECT_EQ(answer.Texts(), box);
            EXPECT_TRUE(Idle());
        }
        if (c.previews)
            continue;
        for (const char* marked : {"f12.png: プラグインが異常終了しました", "f13.png: プラグインが応答しません",
                                   "f17.png: プラグインが異常終了しました"})
            EXPECT_NE(box.at(0).find(marked), std::string::npos) << box.at(0);
        EXPECT_EQ(box.at(0).find("f15.png"), std::string::npos) << "a plug-in's no is no fault";
    }
}

TEST_F(ParallelListing, TheStopEndsEveryReadInFlightAndListsNothingAfterIt) {
    TestPlugin& plugin = Plugin("hang.spi", {{"filter", "*.png"}, {"fault", "endless-loop"}});
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
        Picture(name, {1});
    MakeWindow();
    // Longer than the test may take: only the stop can end the decodes.
    window->Spi1->SetTimeout(600000);
    window->ReadAheadHosts = 3;
    ChooseEntry("*.png");
    const CallWhen threeInFlight([&] { return Asked(plugin, "IsSupported ") == 3; },
                                 [&] { window->sbStop->Click(); });
    DialogAnswerer noBox(IDOK, "", 1, 1000);
    Select(pictures);
    ASSERT_TRUE(threeInFlight.Called());
    EXPECT_EQ(window->ListView1->ItemCount(), 0);
    EXPECT_FALSE(noBox.Wait()) << "a stop is no error";
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Asked(plugin, "IsSupported "), 3) << "no file read after the stop";

    // The next listing gets fresh hosts.
    plugin.SetAnswers({{"filter", "*.png"}});
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(window->ListView1->ItemCount(), 6);
}

TEST_F(ParallelListing, ASlowFileHoldsUpItsRowButNotTheOtherHostsBeyondAFewFilesEach) {
    const std::map<std::string, std::string> answers{
        {"filter", "*.png"}, {"delay", "20"}, {"color", "ff0000"}};
    TestPlugin& plugin = Plugin("slow.spi", answers);
    const char* names[] = {"a.png", "b.png", "c.png", "d.png", "e.png",
                           "f.png", "g.png", "h.png", "i.png", "j.png"};
    for (const char* name : names)
        Picture(name, {1});
    MakeWindow();
    window->Spi1->SetTimeout(600000);
    window->ReadAheadHosts = 2;
    ChooseEntry("*.png");
    // Listed and changed since: the store, which knows the files, is asked
    // for each, and the listing looks far ahead of its row.
    Select(pictures);
    for (const char* name : names)
        Picture(name, {1, 2});
    std::map<std::string, std::string> slowB = answers;
    slowB["delay@b.png"] = "4000";
    plugin.SetAnswers(slowB);
    plugin.ClearLog();
    // Once a.png's row is there, the other host reads three files for each
    // host beyond b.png's row, and no more until that row is added.
    int rowsAtEight = -1, rowsAtNine = -1;
    const CallWhen eight([&] { return Asked(plugin, "IsSupported ") == 8; },
                         [&] { rowsAtEight = window->ListView1->ItemCount(); });
    const CallWhen nine([&] { return Asked(plugin, "IsSupported ") >= 9; },
                        [&] { rowsAtNine = window->ListView1->ItemCount(); });
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(rowsAtEight, 1);
    EXPECT_GE(rowsAtNine, 2);
    ASSERT_EQ(window->ListView1->ItemCount(), 10);
    for (int i = 0; i < 10; ++i) {
        TListItem& item = *window->ListView1->Items(i);
        EXPECT_EQ(item.Caption(), names[i]);
        EXPECT_EQ(item.SubItem(3), "4 * 3") << item.Caption();
        EXPECT_EQ(ThumbnailPixel(item.ImageIndex(), 48, 48), 0x0000ffu) << item.Caption();
    }
    EXPECT_EQ(Asked(plugin, "IsSupported "), 10) << "each file read once";
}

TEST_F(ParallelListing, AHostKilledFromOutsideMarksOnlyTheFileItWasReading) {
    TestPlugin& plugin = Plugin("slow.spi", {{"filter", "*.png"},
                                             {"delay", "200"},
                                             {"color", "ff0000"},
                                             {"fault@c.png", "endless-loop"}});
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        Picture(name, {1});
    MakeWindow();
    window->Spi1->SetTimeout(600000);
    window->ReadAheadHosts = 4;
    ChooseEntry("*.png");
    // The host that loops in c.png's decode, whichever it is.
    bool killed = false;
    const CallWhen kill([&] { return !plugin.Faults().empty(); },
                        [&] {
                            const std::string fault = plugin.Faults().at(0);
                            const HANDLE host = OpenProcess(
                                PROCESS_TERMINATE, FALSE,
                                std::stoul(fault.substr(fault.rfind(' ') + 1)));
                            killed = host && TerminateProcess(host, 9);
                            if (host)
                                CloseHandle(host);
                        });
    DialogAnswerer answer(IDOK);
    Select(pictures);
    ASSERT_TRUE(kill.Called());
    EXPECT_TRUE(killed);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(answer.Texts().size(), 1u);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = answer.Text().find('\n', at)) != std::string::npos;
         at = end + 1)
        lines.push_back(answer.Text().substr(at, end - at));
    lines.push_back(answer.Text().substr(answer.Text().rfind('\n') + 1));
    EXPECT_EQ(lines.back(), "c.png: プラグインが異常終了しました") << answer.Text();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find(".png") != std::string::npos; }),
              1)
        << answer.Text();
    ASSERT_EQ(window->ListView1->ItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
        TListItem& item = *window->ListView1->Items(i);
        EXPECT_EQ(item.SubItem(3), item.Caption() == "c.png" ? "" : "4 * 3") << item.Caption();
    }
    EXPECT_TRUE(Idle());
}

TEST_F(ParallelListing, AListingAfterAnotherOfThePluginLoadsItIntoNoHost) {
    TestPlugin& plugin = Plugin("slow.spi", {{"filter", "*.png"}, {"delay", "50"}});
    ASSERT_NO_FATAL_FAILURE(
        ListInFourHosts(plugin, {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png"}));
    window->Thumbnails.Clear();
    ASSERT_TRUE(window->ThumbnailStore.Empty());
    const std::size_t afterFirst = plugin.Loads().size();
    window->mnuView_readClick(nullptr);
    ASSERT_EQ(window->ListView1->ItemCount(), 7);
    // The listing's own host kept it too.
    EXPECT_TRUE(LoadedIn(plugin, afterFirst).empty());
    EXPECT_EQ(Asked(plugin, "IsSupported "), 14);
}

// Decodes beside the first file slow it down, and its thumbnail is the one
// the user waits for.
TEST_F(ParallelListing, AListingAfterAnotherReadsItsFirstFileAlone) {
    TestPlugin& plugin = Plugin("alone.spi", {{"filter", "*.png"}, {"delay", "200"}});
    ASSERT_NO_FATAL_FAILURE(ListInFourHosts(plugin, {"a.png", "b.png", "c.png", "d.png", "e.png"}));
    window->Thumbnails.Clear();
    ASSERT_TRUE(window->ThumbnailStore.Empty());
    plugin.ClearLog();
    window->mnuView_readClick(nullptr);
    ASSERT_EQ(window->ListView1->ItemCount(), 5);
    const std::string firstFile = "\\" + window->ListView1->Items(0)->Caption() + " ";
    // A decode's line is written as it ends.
    const std::vector<std::string> log = plugin.Log();
    const auto decoded = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("GetPicture ", 0) == 0;
    });
    ASSERT_NE(decoded, log.end());
    for (auto line = log.begin(); line <= decoded; ++line)
        EXPECT_NE(line->find(firstFile), std::string::npos) << *line;
}

TEST_F(ParallelListing, AFolderWhoseThumbnailsAreAllKeptLoadsNoPlugin) {
    TestPlugin& plugin = Plugin("kept.spi", {{"filter", "*.png"}});
    ASSERT_NO_FATAL_FAILURE(ListInFourHosts(plugin, {"a.png", "b.png", "c.png"}));
    const std::size_t afterFirst = plugin.Loads().size();
    plugin.ClearLog();
    window->mnuView_readClick(nullptr);
    ASSERT_EQ(window->ListView1->ItemCount(), 3);
    EXPECT_TRUE(LoadedIn(plugin, afterFirst).empty());
    EXPECT_TRUE(plugin.Log().empty());
}

TEST_F(ParallelListing, HostsStillLoadingThePluginHoldNothingUpWhenTheWindowGoes) {
    const std::map<std::string, std::string> answers{{"filter", "*.png"}, {"delay", "300"}};
    TestPlugin& plugin = Plugin("slow.spi", answers);
    for (const char* name : {"a.png", "b.png", "c.png"})
        Picture(name, {1});
    MakeWindow();
    // Far longer than the window may take to go.
    window->Spi1->SetTimeout(20000);
    window->ReadAheadHosts = 3;
    ChooseEntry("*.png");
    const std::size_t before = plugin.Loads().size();
    // Loaded into the listing's own host, the plug-in hangs in every load after.
    std::map<std::string, std::string> hangingLoads = answers;
    hangingLoads["fault"] = "endless-loop";
    hangingLoads["fault-in"] = "attach";
    // While the first file is read, before any other host loads it.
    const CallWhen decoding([&] { return LoadedIn(plugin, before).size() == 1; },
                            [&] { plugin.SetAnswers(hangingLoads); });
    Select(pictures);
    ASSERT_TRUE(decoding.Called());
    EXPECT_EQ(window->ListView1->ItemCount(), 3);
    const std::vector<DWORD> hosts = AwaitLoadedIn(plugin, before, 3);
    ASSERT_EQ(hosts.size(), 3u) << "the listing's own host and two that hang";
    PumpUntil([&] { return plugin.Faults().size() >= 2; }, 10000);
    ASSERT_EQ(plugin.Faults().size(), 2u);

    const DWORD closing = GetTickCount();
    window.reset();
    EXPECT_LT(GetTickCount() - closing, 5000u);
    for (DWORD id : hosts) {
        const HANDLE host = OpenProcess(SYNCHRONIZE, FALSE, id);
        EXPECT_TRUE(!host || WaitForSingleObject(host, 5000) == WAIT_OBJECT_0) << "host " << id;
        if (host)
            CloseHandle(host);
    }
}

TEST_F(ParallelListing, HostsKilledFromOutsideBetweenListingsMarkNoFile) {
    TestPlugin& plugin = Plugin("kept.spi", {{"filter", "*.png"}});
    ASSERT_NO_FATAL_FAILURE(ListInFourHosts(plugin, {"a.png", "b.png", "c.png", "d.png", "e.png"}));
    for (DWORD id : LoadedIn(plugin, 0)) {
        const HANDLE host = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (host && TerminateProcess(host, 9))
            WaitForSingleObject(host, 5000);
        if (host)
            CloseHandle(host);
    }
    window->Thumbnails.Clear();
    ASSERT_TRUE(window->ThumbnailStore.Empty());
    DialogAnswerer noBox(IDOK, "", 1, 1000);
    window->mnuView_readClick(nullptr);
    EXPECT_FALSE(noBox.Wait()) << noBox.Text();
    ASSERT_EQ(window->ListView1->ItemCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window->ListView1->Items(i)->SubItem(3), "4 * 3") << i;
}
