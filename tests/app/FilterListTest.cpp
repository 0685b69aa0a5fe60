/*
 * Checks how the main window fills its filter list from the plug-ins in the current directory, and
 * which files an entry covers. A test first writes its plug-ins into a temporary folder, then
 * makes the window with that folder as current directory, and then reads the combo box back. That
 * order matters, because the list is expected to be complete as soon as the window exists. The
 * last test needs no window and calls the matching functions directly.
 */
#include "DialogAnswerer.h"
#include "FilterEntry.h"
#include "MainForm.h"
#include "SavedRegistryKey.h"
#include "sysutils/SysUtils.h"
#include "TempFolder.h"
#include "TestPlugin.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
// Plug-ins in a folder that is the current directory while the window is made.
struct FilterFixture : testing::Test {
    // Members are destroyed in reverse order of declaration, so the plug-ins go before the folder
    // they were made in.
    SavedRegistryKey registry;
    TempFolder folder;
    std::vector<std::unique_ptr<TestPlugin>> plugins;
    std::unique_ptr<TMainWindow> window;

    // Call this before MakeWindow: the tests expect the plug-ins in the list right after the
    // window is constructed.
    void Plugin(const std::string& name, const std::map<std::string, std::string>& answers) {
        plugins.push_back(std::make_unique<TestPlugin>(folder.Path(), name, answers));
    }

    void MakeWindow() {
        char previous[MAX_PATH];
        // The current directory belongs to the whole process, so it is changed just for the
        // constructor and then put back for the code that runs afterwards.
        GetCurrentDirectoryA(MAX_PATH, previous);
        SetCurrentDirectoryA(folder.Path().c_str());
        window = std::make_unique<TMainWindow>(nullptr);
        SetCurrentDirectoryA(previous);
    }

    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (int i = 0; i < window->ComboBox1->Count(); ++i)
            entries.push_back(window->ComboBox1->Items(i));
        return entries;
    }

    // The object of an entry is a string list whose first string is the plug-in's file name
    // without its folder. For *.BMP and the all-pictures entry that string is empty.
    std::string PluginOf(int entry) {
        return (*static_cast<TStringList*>(window->ComboBox1->Objects(entry)))[0];
    }

    ~FilterFixture() override { window.reset(); }
};
} // namespace

TEST_F(FilterFixture, EntriesAreSortedWhateverTheSearchOrderAndTheLastIsChosen) {
    // The second round swaps the file names: *.gif belongs to b.spi at first and to a.spi
    // afterwards. The entry texts must come out in the same order both times, so the order cannot
    // stem from the order in which files are found.
    for (const auto& names : {std::vector<std::string>{"a.spi", "b.spi"}, {"b.spi", "a.spi"}}) {
        plugins.clear();
        Plugin(names[0], {{"filter", "*.png"}});
        Plugin(names[1], {{"filter", "*.gif"}});
        MakeWindow();
        EXPECT_EQ(Entries(),
                  (std::vector<std::string>{"*.BMP", "*.gif", "*.png", "全ての画像ﾌｧｲﾙ"}));
        EXPECT_EQ(window->ComboBox1->ItemIndex(), 3);
        EXPECT_EQ(PluginOf(0), "");
        EXPECT_EQ(PluginOf(3), "");
        EXPECT_EQ(PluginOf(1), names[1]) << "the bare file name";
        EXPECT_EQ(PluginOf(2), names[0]);
        // The window goes before the next round clears the plug-ins it was made with.
        window.reset();
    }
}

TEST_F(FilterFixture, OnlyPluginsAnsweringExactly00INCount) {
    // The answer must agree in case and in length: neither 00in nor 00INX is taken for 00IN.
    Plugin("lower.spi", {{"version", "00in"}, {"filter", "*.a"}});
    Plugin("longer.spi", {{"version", "00INX"}, {"filter", "*.b"}});
    Plugin("archive.spi", {{"version", "00AM"}, {"filter", "*.c"}});
    Plugin("good.spi", {{"filter", "*.d"}});
    Plugin("twin.spi", {{"filter", "*.d"}});
    MakeWindow();
    // Equal filter texts are not merged, so *.d stands twice.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"*.BMP", "*.d", "*.d", "全ての画像ﾌｧｲﾙ"}));
    EXPECT_NE(PluginOf(1), PluginOf(2)) << "equal texts, each its own plug-in";
    // Only those that answer 00IN are asked for their filter.
    const size_t questions[] = {1, 1, 1, 2, 2};
    // The counts follow the order of the Plugin calls above: the three refused plug-ins log one
    // question, good.spi and twin.spi log two.
    for (size_t i = 0; i < plugins.size(); ++i)
        EXPECT_EQ(plugins[i]->Log().size(), questions[i]) << plugins[i]->Path();
}

TEST_F(FilterFixture, AnswerOfAWholeBufferGivesA128ByteText) {
    // Four characters of pattern and 124 of filler make exactly 128 bytes, and none of them may be
    // lost.
    const std::string filter = "*.x;" + std::string(124, 'y');
    Plugin("full.spi", {{"filter", filter}, {"raw-length", "1"}});
    MakeWindow();
    // Three entries: *.BMP, the long text at index 1 and the all-pictures entry.
    ASSERT_EQ(window->ComboBox1->Count(), 3);
    EXPECT_EQ(window->ComboBox1->Items(1), filter);
    EXPECT_EQ(window->ComboBox1->Items(1).size(), 128u);
}

TEST_F(FilterFixture, FilesThatAreNoPluginsAreSkipped) {
    // Two signature letters and two zeros are far too short for a library, so loading fails; the
    // empty file fails in the same way.
    folder.Write("broken.spi", {'M', 'Z', 0, 0});
    folder.Write("empty.spi", {});
    ASSERT_TRUE(CopyFileA(TestPlugin::NoGetPluginInfoPath().c_str(),
                          folder.PathOf("noinfo.spi").c_str(), FALSE));
    // A folder whose name ends like a plug-in's must be passed over without a message.
    folder.MakeFolder("folder.spi");
    // The answerer has to be waiting before MakeWindow, because a message box holds up the
    // constructor until somebody closes it.
    DialogAnswerer answer(IDOK, "", 3, 3000);
    MakeWindow();
    answer.Wait();
    EXPECT_EQ(answer.Texts(),
              (std::vector<std::string>{"PluginがLoadされていません(GetPluginInfo)",
                                        "PluginがLoadされていません(GetPluginInfo)"}))
        << "one message for each file that does not load, none for the one without GetPluginInfo";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"*.BMP", "全ての画像ﾌｧｲﾙ"}));
}

TEST_F(FilterFixture, APluginThatFaultsGivingItsFilterIsRefusedAsOneThatDoesNotLoad) {
    // The fault is set for question 2 alone, so the plug-in still answers its version and is
    // accepted up to the point where its filter is asked for.
    Plugin("a-null.spi", {{"filter", "*.aaa"},
                          {"fault", "null-write"},
                          {"fault-in", "GetPluginInfo"},
                          {"fault-info", "2"}});
    Plugin("b-good.spi", {{"filter", "*.png"}});
    DialogAnswerer answer(IDOK, "", 2, 3000);
    MakeWindow();
    answer.Wait();
    EXPECT_EQ(answer.Texts(), std::vector<std::string>{"PluginがLoadされていません(GetPluginInfo)"});
    EXPECT_EQ(Entries(), (std::vector<std::string>{"*.BMP", "*.png", "全ての画像ﾌｧｲﾙ"}));
    // The fault must not end the search: b-good.spi comes after the faulting plug-in by name and
    // still gets its entry.
    EXPECT_EQ(PluginOf(1), "b-good.spi");
}

TEST(FilterEntry, FilesBelongToTheEntriesOfTheirExtensionKey) {
    // The rows show the rules: .jpg, .jpeg and .jpe count as one extension, blanks and tabs around
    // a pattern are ignored, and case does not matter. The empty pattern after a closing semicolon
    // must not match a file without an extension, and a dot in a folder's name is not an
    // extension.
    const struct {
        const char* entry;
        const wchar_t* file;
        bool matches;
    } cases[] = {
        {"*.BMP", L"a.bmp", true},
        {"*.BMP", L"a.BMP.txt", false},
        {"*.JPG", L"a.jpeg", true},
        {"*.jpg", L"a.JPE", true},
        {"*.JPEG", L"a.jpeg", true},
        {"*.JPEG", L"a.jpg", true},
        {"*.jpg;*.jpeg", L"a.jpg", true},
        {"*.png ; *.gif\t", L"a.GIF", true},
        {"*.png;*.gif", L"a.tif", false},
        {"*.png;", L"noextension", false},
        {"*.png", L"folder.png\\file", false},
        {"*.png", L"C:file", false},
        {"全ての画像ﾌｧｲﾙ", L"a.png", false},
        // Names the code page lacks belong by their exact extension.
        {"*.BMP", L"caf\u00e9.bmp", true},
        {"*.BMP", L"\ud55c.Bmp", true},
        {"*.jpg", L"\U0001F600.JPEG", true},
        {"*.BMP", L"a.bmp\u00e9", false},
        {"*.BMP", L"\u65e5\u672c\u8a9e.BMP", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryMatches(c.entry, c.file), c.matches)
            << c.entry << " / " << WideToText(c.file);
    // EntryExtension gives the last pattern's extension here, in capitals but not folded, so .JPEG
    // stays .JPEG. ExtensionKey does fold, which turns .Jpe into .JPG.
    EXPECT_EQ(EntryExtension(L"*.jpg;*.jpeg"), L".JPEG");
    EXPECT_EQ(EntryExtension(L"全ての画像ﾌｧｲﾙ"), L"");
    EXPECT_EQ(ExtensionKey(L"photo.Jpe"), L".JPG");
}
