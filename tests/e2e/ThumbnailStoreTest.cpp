// The thumbnails the program keeps on disk, across restarts, two programs at
// once and a program killed while it writes them.
#include "DialogAnswerer.h"
#include "MessagePump.h"
#include "Input.h"
#include "ProgramFixture.h"
#include "TestPlugin.h"
#include <commctrl.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// Runs the program over a folder of small test pictures and reads the test plug-in's call log to
// tell whether thumbnails were decoded again or came from the store. Pictures has to come before
// Start and before the log is read, since it creates the plug-in. Close or Kill ends a run and
// resets the fixture's process and window, so that Start can begin the next one. Clearing the log
// between runs leaves just the later run's calls to judge.
struct KeptThumbnails : ProgramFixture {
    TempFolder pictures;

    // Each file holds one byte, its number modulo 256, so picture300.tst holds 44, the same as
    // picture44.tst. Beyond 256 pictures the names still differ but the contents repeat.
    TestPlugin& Pictures(int count) {
        plugin = std::make_unique<TestPlugin>(start.Path(), "tst.spi",
                                              std::map<std::string, std::string>{
                                                  {"filter", "*.tst"}, {"width", "40"}, {"height", "30"}});
        for (int i = 0; i < count; ++i)
            pictures.Write("picture" + std::to_string(i) + ".tst", {static_cast<unsigned char>(i)});
        return *plugin;
    }

    // Closes the program as a user does, which lets it write what it holds.
    void Close() {
        PostMessageA(window, WM_CLOSE, 0, 0);
        // A failed ASSERT leaves just this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        // Forget is then skipped and the handles stay in process, where EndProgram can still use
        // them.
        ASSERT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
        Forget();
    }

    void Kill() {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone; without the wait, the next start
        // could overlap with the dying program.
        WaitForSingleObject(process.hProcess, 20000);
        Forget();
    }

    void Forget() {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        process = {};
        window = nullptr;
    }

    int Rows() {
        HWND list = List();
        // -1 for a missing list can't be mistaken for an empty one or match an expected count.
        return list ? static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
    }

    // The plug-in's calls but those that the start-up's search for plug-ins makes.
    std::vector<std::string> ReadingCalls() const {
        std::vector<std::string> calls;
        for (const std::string& line : plugin->Log())
            if (line.rfind("GetPluginInfo", 0) != 0)
                calls.push_back(line);
        return calls;
    }

    int Decodes() const {
        int count = 0;
        for (const std::string& line : plugin->Log())
            count += line.rfind("GetPicture ", 0) == 0;
        return count;
    }

    // Opens the tree down to the pictures' folder; its item, to click without
    // waiting for its listing.
    testing::AssertionResult OpenUpToPictures(HTREEITEM& item) {
        const std::string folder = pictures.Path();
        const size_t last = folder.find_last_of('\\');
        const testing::AssertionResult opened = ClickFolder(folder.substr(0, last));
        if (!opened)
            return opened;
        HWND tree = Tree();
        // ClickFolder has left the parent folder selected, so the tree's caret item is the node to
        // open.
        const HTREEITEM parent =
            reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        return OpenToChild(tree, parent, folder.substr(last + 1), item);
    }

    bool ShowsABox() const { return !ProcessWindows("#32770", process.dwProcessId).empty(); }

    std::unique_ptr<TestPlugin> plugin;
};
} // namespace

TEST_F(KeptThumbnails, AfterARestartTheFolderShowsWithoutCallingAPlugin) {
    Pictures(5);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(ListFolder(pictures.Path(), 5), nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i)
        names.push_back(ListItemText(List(), i));
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_NE(GetFileAttributesW((localAppData.Path() + L"\\Zelk\\Tessaline\\Thumbnails.db").c_str()),
              INVALID_FILE_ATTRIBUTES)
        << "in the user's local application data";

    // Drops the first run's calls, which had to decode the pictures, so that what is logged from
    // here on belongs to the restarted program.
    plugin->ClearLog();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(ListFolder(pictures.Path(), 5), nullptr);
    EXPECT_EQ(ReadingCalls(), std::vector<std::string>{});
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ListItemText(List(), i), names[static_cast<size_t>(i)]);
    EXPECT_FALSE(ShowsABox());
    Screenshot("thumbnails-after-restart");
}

TEST_F(KeptThumbnails, TwoProgramsListingAtOnceShareTheStore) {
    const int count = 400;
    Pictures(count);
    ASSERT_NO_FATAL_FAILURE(Start());
    const PROCESS_INFORMATION first = process;
    const HWND firstWindow = window;
    // The first program's handles live on in the copy; the fixture's record is emptied for the
    // second Start to fill.
    process = {};
    ASSERT_NO_FATAL_FAILURE(Start());
    const PROCESS_INFORMATION second = process;
    const HWND secondWindow = window;
    // Side by side, so that a click on one falls on it.
    SetWindowPos(firstWindow, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(secondWindow, nullptr, 640, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The fixture's helpers act on whatever process and window hold, so this has to run before
    // each switch to the other program.
    auto in = [&](const PROCESS_INFORMATION& program, HWND main) {
        process = program;
        window = main;
        SetForegroundWindow(main);
        PumpFor(300);
    };
    HTREEITEM firstItem = nullptr, secondItem = nullptr;
    in(first, firstWindow);
    ASSERT_TRUE(OpenUpToPictures(firstItem));
    in(second, secondWindow);
    ASSERT_TRUE(OpenUpToPictures(secondItem));
    // Neither click waits for its listing, so the two programs can read the folder and write the
    // store at the same time.
    ClickTreeItem(Tree(), secondItem);
    in(first, firstWindow);
    ClickTreeItem(Tree(), firstItem);
    const bool firstListed = PumpUntil([&] { return Rows() == count; }, 60000);
    EXPECT_TRUE(firstListed) << Rows() << " rows";
    EXPECT_FALSE(ShowsABox());
    ASSERT_NO_FATAL_FAILURE(Close());
    in(second, secondWindow);
    const bool secondListed = PumpUntil([&] { return Rows() == count; }, 60000);
    EXPECT_TRUE(secondListed) << Rows() << " rows";
    EXPECT_FALSE(ShowsABox());
    ASSERT_NO_FATAL_FAILURE(Close());

    plugin->ClearLog();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(ListFolder(pictures.Path(), count), nullptr);
    // Both programs have closed by now, so each of the 400 thumbnails has to come from the store.
    // Other plug-in calls are not ruled out here.
    EXPECT_EQ(Decodes(), 0);
    EXPECT_FALSE(ShowsABox());
}

TEST_F(KeptThumbnails, AProgramKilledWhileItWritesLosesAtMostItsLastBatch) {
    const int count = 400;
    Pictures(count);
    ASSERT_NO_FATAL_FAILURE(Start());
    HTREEITEM item = nullptr;
    ASSERT_TRUE(OpenUpToPictures(item));
    ClickTreeItem(Tree(), item);
    // Half the rows, 200 of 400, is late enough for something to have been written and early
    // enough to interrupt the listing.
    ASSERT_TRUE(PumpUntil([&] { return Rows() >= count / 2; }, 60000)) << Rows() << " rows";
    Kill();

    plugin->ClearLog();
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND list = ListFolder(pictures.Path(), count);
    ASSERT_NE(list, nullptr) << Rows() << " rows";
    EXPECT_FALSE(ShowsABox()) << "the store is whole";
    // Pictures missing from the store may be decoded again, but if none had been kept, all 400
    // would be.
    EXPECT_LT(Decodes(), count) << "what was written before the kill is kept";
    // Samples rows 0, 97, 194, 291 and 388, and checks just how each caption begins.
    for (int i = 0; i < count; i += 97)
        EXPECT_EQ(ListItemText(list, i).rfind("picture", 0), 0u) << ListItemText(list, i);
}
