// Plug-ins that fault, hang or corrupt memory, met by the main window.
#include "DialogAnswerer.h"
#include "PostedCall.h"
#include "ScanFixture.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// An unreadable file's cell has to differ from this in the middle, so a thumbnail left white fails
// the test just as a wrong picture does.
const COLORREF kWhite = RGB(255, 255, 255);

// Rows are looked up by caption, so a test need not know the order of the listing. The row helpers
// go through the window's controls and need MakeWindow first; an index holds until the next
// listing.
struct PluginFault : testing::Test, ScanFixture {
    int Index(const std::string& caption) {
        const std::vector<std::string> captions = Captions();
        const auto found = std::find(captions.begin(), captions.end(), caption);
        return found == captions.end() ? -1 : static_cast<int>(found - captions.begin());
    }

    // The colour in the middle of the file's thumbnail; -1 when it is not listed.
    COLORREF Middle(const std::string& caption) {
        const int index = Index(caption);
        // CLR_INVALID equals no RGB() value, so a missing file matches no expected picture. It
        // differs from white too, so a test for the unreadable mark must check separately that the
        // file is listed.
        return index < 0 ? CLR_INVALID
                         : ThumbnailPixel(window->ListView1->Items(index)->ImageIndex(), 48, 40);
    }

    std::string PictureSize(const std::string& caption) {
        const int index = Index(caption);
        // The text for a missing row is not empty, because an empty text is what the tests expect
        // of a listed file that could not be read.
        return index < 0 ? "(not listed)" : window->ListView1->Items(index)->SubItem(3);
    }

    // A listing holds the read button down and disables the drive box. Both must be undone however
    // it ended: by a fault, a timeout or a stop.
    bool Idle() const {
        return !window->sbRead->Down() && window->DriveComboEx1->Enabled() &&
               IsWindowVisible(window->Handle());
    }

    // Whether the plug-in has been asked this, by its log.
    static bool Asked(const TestPlugin& plugin, const std::string& line) {
        // The whole line has to match, arguments included. The log is fetched again at each call,
        // so this can serve as the condition a CallWhen waits for.
        const std::vector<std::string> log = plugin.Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};
} // namespace

// A good file stands between any two faulty ones, so the faults do not come in a row and the
// plug-in is not given up as in the next test. The four faults strike in three different
// functions.
TEST_F(PluginFault, BadFilesBetweenGoodOnesAreUnreadableAndTheListingGoesOn) {
    const struct {
        const char* name;
        const char* colour; // or the fault
        const char* faultIn;
        // Zero marks a file that faults, so no good file in this table may be black.
        COLORREF shown;
    } files[] = {
        {"a.png", "ff0000", nullptr, RGB(255, 0, 0)},
        {"b.png", "null-write", "GetPicture", 0},
        {"c.png", "00ff00", nullptr, RGB(0, 255, 0)},
        {"d.png", "stack-overflow", "IsSupported", 0},
        {"e.png", "0000ff", nullptr, RGB(0, 0, 255)},
        {"f.png", "heap-corruption", "GetPictureInfo", 0},
        {"g.png", "ffff00", nullptr, RGB(255, 255, 0)},
        {"h.png", "endless-loop", "GetPicture", 0},
        {"i.png", "00ffff", nullptr, RGB(0, 255, 255)},
    };
    std::map<std::string, std::string> answers{
        {"filter", "*.png"}, {"width", "96"}, {"height", "96"}};
    for (const auto& file : files) {
        const std::string name = file.name;
        answers[(file.faultIn ? "fault@" : "color@") + name] = file.colour;
        if (file.faultIn)
            answers["fault-in@" + name] = file.faultIn;
        Picture(name, {1});
    }
    Plugin("mixed.spi", answers);
    MakeWindow();
    // The endless loop in h.png is ended by this timeout, so it bounds how long both listings
    // take.
    window->Spi1->SetTimeout(2000);
    ChooseEntry("*.png");
    // The second round lists the same folder again in the same window, so harm left behind by the
    // first round's faults would show.
    for (int listing = 0; listing < 2; ++listing) {
        // Set up before the listing starts, because the box opens before the call that lists has
        // returned.
        DialogAnswerer answer(IDOK);
        if (listing == 0)
            Select(pictures);
        else
            window->mnuView_readClick(nullptr);
        ASSERT_TRUE(answer.Wait()) << listing;
        ASSERT_EQ(window->ListView1->ItemCount(), 9) << listing;
        for (const auto& file : files) {
            const std::string where = std::string(file.name) + " in listing " + std::to_string(listing);
            if (file.shown) {
                EXPECT_EQ(Middle(file.name), file.shown) << where;
                EXPECT_EQ(PictureSize(file.name), "96 * 96") << where;
                EXPECT_FALSE(Contains(answer.Text(), file.name)) << where;
                continue;
            }
            EXPECT_EQ(PictureSize(file.name), "") << where;
            EXPECT_NE(Middle(file.name), kWhite) << where << ": marked as unreadable";
            // Catches a picture left over from a neighbouring file being shown for the one that
            // failed.
            for (const auto& good : files)
                EXPECT_NE(Middle(file.name), good.shown) << where << ": no other file's picture";
            EXPECT_TRUE(Contains(answer.Text(), file.name)) << where;
        }
        // A hang and a crash have different texts, so a timeout must not be reported as a crash.
        EXPECT_TRUE(Contains(answer.Text(), "h.png: プラグインが応答しません")) << answer.Text();
        EXPECT_TRUE(Contains(answer.Text(), "b.png: プラグインが異常終了しました")) << answer.Text();
        EXPECT_TRUE(Idle()) << listing;
    }
}

TEST_F(PluginFault, APluginThatFaultsOnEveryFileIsAskedThreeTimesInARowThenGivenUp) {
    // The "fault" key has no "@" and file name after it, so the fault holds for all six files.
    TestPlugin& plugin = Plugin("crash.spi", {{"filter", "*.png"}, {"fault", "null-write"}});
    for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png", "6.png"})
        Picture(name, {1});
    MakeWindow();
    ChooseEntry("*.png");
    // Hosts that read ahead may have been given the files after the third
    // before it faulted; those are passed over all the same.
    for (const int hosts : {1, 4}) {
        window->ReadAheadHosts = hosts;
        for (int listing = 0; listing < 2; ++listing) {
            SCOPED_TRACE(std::to_string(hosts) + " hosts, listing " + std::to_string(listing));
            // Without this the calls of earlier rounds would be counted again below.
            plugin.ClearLog();
            DialogAnswerer answer(IDOK);
            if (hosts == 1 && listing == 0)
                Select(pictures);
            else
                window->mnuView_readClick(nullptr);
            ASSERT_TRUE(answer.Wait());
            EXPECT_EQ(window->ListView1->ItemCount(), 6);
            for (int i = 0; i < window->ListView1->ItemCount(); ++i)
                EXPECT_EQ(window->ListView1->Items(i)->SubItem(3), "") << i;
            const std::vector<std::string> log = plugin.Log();
            const auto asked =
                std::count_if(log.begin(), log.end(), [](const std::string& line) {
                    return line.rfind("IsSupported", 0) == 0;
                });
            // With one host the bounds are 3 and 3, so exactly three files are asked. With four
            // they are 3 and 6, as three more hosts may each have taken a file already.
            EXPECT_GE(asked, 3);
            EXPECT_LE(asked, 3 + hosts - 1);
            // The count in the text is 6 files less the 3 that faulted, whatever the number of
            // hosts.
            EXPECT_TRUE(Contains(answer.Text(), "crash.spi は続けて異常終了したため、残りの 3 件"))
                << answer.Text();
            EXPECT_TRUE(Idle());
        }
    }
}

// A plug-in that loaded at start-up and no longer does when the folder is listed.
TEST_F(PluginFault, APluginThatDoesNotLoadForAListingIsOneLinePerFileAndGivenUpAsOneThatFaults) {
    TestPlugin& plugin = Plugin("gone.spi", {{"filter", "*.png"}});
    for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png"})
        Picture(name, {1});
    MakeWindow();
    plugin.ClearLog();
    // The file is replaced after the window has been made, so its entry is already in the list,
    // and these six bytes are no DLL when the listing tries to load it. Replaced earlier, it would
    // have given no entry to choose.
    temp.Write("plugins\\gone.spi", {'n', 'o', ' ', 'd', 'l', 'l'});
    ChooseEntry("*.png");
    // Room for the boxes of every file, so that too many are counted, not left open.
    DialogAnswerer boxes(IDOK, "", 12, 5000);
    Select(pictures);
    boxes.Wait();
    ASSERT_EQ(boxes.Count(), 1) << "one box at the end of the listing";
    EXPECT_EQ(window->ListView1->ItemCount(), 5) << "the files are still listed";
    for (const char* name : {"1.png", "2.png", "3.png"})
        EXPECT_TRUE(Contains(boxes.Text(), std::string(name) + ": プラグインを読み込めません"))
            << boxes.Text();
    // Three files get lines of their own and the other two are summed up here, which accounts for
    // all five.
    EXPECT_TRUE(Contains(boxes.Text(), "gone.spi を読み込めないため、残りの 2 件")) << boxes.Text();
    // The log was cleared after start-up, so a line in it would mean that the plug-in had run
    // after all.
    EXPECT_TRUE(plugin.Log().empty());
    EXPECT_TRUE(Idle());
}

TEST_F(PluginFault, WhileAPluginHangsTheWindowWorksAsBetweenFiles) {
    const std::string slow = Picture("b.png", {1});
    for (const char* name : {"a.png", "c.png"})
        Picture(name, {1});
    temp.MakeFolder("pictures\\inner");
    Plugin("slow.spi", {{"filter", "*.png"}, {"fault@b.png", "endless-loop"}});
    TestPlugin& plugin = *loaded.back();
    MakeWindow();
    window->Spi1->SetTimeout(3000);
    // With this entry, selecting the folder lists none of the PNG files, so the hang waits for the
    // listing started further down.
    ChooseEntry("*.BMP");
    TTreeNode* inner = SelectAndOpen(pictures);
    ASSERT_NE(inner, nullptr);
    TTreeNode* picturesNode = window->FolderTree1->Selected();

    // Each starts as the opposite of what is expected, so a call that did not set them cannot
    // pass.
    bool readDown = false, driveEnabled = true, readStillDown = false, bListed = true;
    // The line holds the path of b.png and the start of the buffer, whose 01 is the one byte the
    // file was written with. The call is thus made once the plug-in has been asked about the file
    // that hangs.
    const CallWhen duringTheDecode(
        [&] { return Asked(plugin, "IsSupported " + slow + " buffer 01000000"); },
        [&] {
            readDown = window->sbRead->Down();
            driveEnabled = window->DriveComboEx1->Enabled();
            bListed = Index("b.png") >= 0;
            // Both the change of folder and the second press come in the middle of a listing and
            // must be refused: the selection has to stay on the pictures folder and the button has
            // to stay down.
            window->FolderTree1->SetSelected(inner);
            window->sbRead->Click();
            readStillDown = window->sbRead->Down();
        });
    DialogAnswerer answer(IDOK);
    ChooseEntry("*.png");
    window->mnuView_readClick(nullptr);
    ASSERT_TRUE(duringTheDecode.Called());
    EXPECT_TRUE(readDown);
    EXPECT_FALSE(driveEnabled);
    EXPECT_FALSE(bListed);
    EXPECT_TRUE(readStillDown);
    EXPECT_EQ(window->FolderTree1->Selected(), picturesNode);
    ASSERT_TRUE(answer.Wait());
    EXPECT_TRUE(Contains(answer.Text(), "b.png: プラグインが応答しません")) << answer.Text();
    EXPECT_EQ(window->ListView1->ItemCount(), 3) << "the listing goes on after the hang";
    EXPECT_TRUE(Idle());
}

TEST_F(PluginFault, TheStopCommandGivesUpARunningDecodeAtOnce) {
    const std::string slow = Picture("b.png", {1});
    for (const char* name : {"a.png", "c.png"})
        Picture(name, {1});
    Plugin("slow.spi", {{"filter", "*.png"}, {"fault@b.png", "endless-loop"}});
    TestPlugin& plugin = *loaded.back();
    MakeWindow();
    // Longer than the test may take: only the stop can end the decode.
    window->Spi1->SetTimeout(600000);
    ChooseEntry("*.png");
    int listedThen = -1;
    const CallWhen duringTheDecode(
        [&] { return Asked(plugin, "IsSupported " + slow + " buffer 01000000"); },
        [&] {
            // The count is taken before the stop, so the comparison below shows that no row was
            // added after it.
            listedThen = window->ListView1->ItemCount();
            window->sbStop->Click();
        });
    // Here the wait is meant to run out: one second without a box is the wanted result.
    DialogAnswerer noBox(IDOK, "", 1, 1000);
    Select(pictures);
    ASSERT_TRUE(duringTheDecode.Called());
    EXPECT_EQ(window->ListView1->ItemCount(), listedThen) << "the file given up is not listed";
    EXPECT_EQ(Index("b.png"), -1);
    EXPECT_FALSE(noBox.Wait()) << "a stop is no error";
    EXPECT_TRUE(Idle());

    // The next listing gets a fresh host.
    plugin.SetAnswers({{"filter", "*.png"}});
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(window->ListView1->ItemCount(), 3);
}

TEST_F(PluginFault, PluginsThatFaultAtStartUpGiveNoEntryAndTheOthersWork) {
    Plugin("a-overrun.spi",
           {{"filter", "*.aaa"}, {"fault", "overrun"}, {"fault-in", "GetPluginInfo"}});
    Plugin("b-null.spi", {{"filter", "*.bbb"}, {"fault", "null-write"}, {"fault-in", "GetPluginInfo"}});
    Plugin("c-heap.spi",
           {{"filter", "*.ccc"}, {"fault", "heap-corruption"}, {"fault-in", "GetPluginInfo"}});
    Plugin("d-good.spi", {{"filter", "*.png"}, {"color", "ff0000"}, {"width", "96"}, {"height", "96"}});
    Picture("a.png", {1});
    // Start-up is what might open a box here, so the answerer has to be waiting before the window
    // is made.
    DialogAnswerer noBox(IDOK, "", 1, 1000);
    MakeWindow();
    EXPECT_FALSE(noBox.Wait()) << "no message for a plug-in that faults";
    std::vector<std::string> entries;
    for (int i = 0; i < window->ComboBox1->Count(); ++i)
        entries.push_back(window->ComboBox1->Items(i));
    // Of the four plug-ins only the good one adds a filter. The first and last entries are there
    // without any plug-in.
    EXPECT_EQ(entries, (std::vector<std::string>{"*.BMP", "*.png", "全ての画像ﾌｧｲﾙ"}));
    ChooseEntry("*.png");
    Select(pictures);
    EXPECT_EQ(Middle("a.png"), RGB(255, 0, 0));
}
