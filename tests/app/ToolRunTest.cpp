/*
 * Starts a real test program through the window's tool popup and checks which arguments reached
 * it. ListFiles fills the list view in name order, SelectRows marks rows, RunTool registers a
 * command and clicks its popup item, and Runs waits for the records the started programs leave in
 * the tools folder. Rows must be selected before RunTool, because the click acts on the selection
 * of that moment. The last test counts message boxes instead, for programs that do not exist.
 */
#include "DialogAnswerer.h"
#include "forms/Application.h"
#include "MessagePump.h"
#include "ScanFixture.h"
#include "sysutils/SysUtils.h"
#include "ToolRuns.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct ToolRun : testing::Test, ScanFixture {
    // The tool lives in a folder whose name needs its quotation marks.
    std::string tools = temp.MakeFolder("ﾂｰﾙ の folder");
    // Declared after tools, because members are initialised in that order and the program is
    // installed into that folder.
    std::string tool = InstallTestTool(tools);

    void ListFiles(const std::vector<std::wstring>& names) {
        for (const std::wstring& name : names)
            Picture(name, {1});
        ListDatFiles();
        // Sorting makes the row numbers foreseeable, whatever order the folder was read in.
        window->mnuView_sort_nameClick(nullptr);
        ASSERT_EQ(window->ListView1->ItemCount(), static_cast<int>(names.size()));
    }

    void SelectRows(const std::vector<int>& rows) {
        for (int row : rows)
            window->ListView1->Items(row)->SetSelected(true);
    }

    // Registers one tool and clicks its popup item.
    void RunTool(const std::string& command) {
        // Added at index 0, the tool gets the first popup item after the fixed ones, whose index
        // is FixedPopupCount.
        window->Tools->Add(0, {"tool", command});
        window->PopupMenu1->Items()->Items(window->FixedPopupCount)->Click();
    }

    // The arguments of each run once all have written them, the program's name left out;
    // the command has started every run before it returns.
    std::vector<std::vector<std::wstring>> Runs(size_t count) {
        // Waits for at least this many records and returns whatever is there, so that a surplus
        // run shows in the caller's comparison.
        EXPECT_TRUE(AwaitState(
            std::to_string(count) + " runs", [&] { return ToolRuns(tools).size() >= count; },
            [&] { return std::to_string(ToolRuns(tools).size()) + " runs"; }));
        std::vector<std::vector<std::wstring>> runs;
        for (const auto& run : ToolRuns(tools))
            runs.emplace_back(run.begin() + 1, run.end());
        return runs;
    }
};
} // namespace

TEST_F(ToolRun, EachSelectedFileStartsTheToolOnceInListOrderAsOneExactArgument) {
    const std::vector<std::wstring> names{L"b plain.dat", L"a &^%PATH% !.dat",
                                          L"c \u65e5\u672c\u8a9e \u8868.dat",
                                          L"d \ud55c caf\u00e9.dat", L"e unselected.dat"};
    ASSERT_NO_FATAL_FAILURE(ListFiles(names));
    // Sorted, rows 0 to 4 are a, b, c, d and e. Row 3 is selected first, yet the runs must come as
    // a, b, c, d.
    SelectRows({3, 0, 2, 1});
    RunTool("\"" + tool + "\" --option");
    const std::wstring folder = TextToWide(pictures) + L"\\";
    EXPECT_EQ(Runs(4), (std::vector<std::vector<std::wstring>>{
                           {L"--option", folder + L"a &^%PATH% !.dat"},
                           {L"--option", folder + L"b plain.dat"},
                           {L"--option", folder + L"c \u65e5\u672c\u8a9e \u8868.dat"},
                           {L"--option", folder + L"d \ud55c caf\u00e9.dat"}}));
}

TEST_F(ToolRun, AFileInADrivesRootIsNamedWithOneBackslash) {
    // The first three characters are the drive, the colon and a backslash, as in C:\, so joining
    // folder and name with another backslash would double it.
    const std::string root = temp.Path().substr(0, 3);
    const std::wstring file =
        TextToWide(root) + L"tessaline-tool-" + std::to_wstring(GetCurrentProcessId()) + L".dat";
    Plugin("any.spi", {{"filter", "*.dat"}});
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(made, "x", 1, &written, nullptr);
    CloseHandle(made);
    // The file lies outside the temporary folder, so this guard deletes it even when an ASSERT
    // leaves the test early.
    struct Remove {
        const std::wstring& file;
        ~Remove() { DeleteFileW(file.c_str()); }
    } remove{file};
    MakeWindow();
    ChooseEntry("*.dat");
    ASSERT_NE(Select(TextToWide(root)), nullptr);
    // The root may hold other .dat files, so the row is looked up by full name; -1 means not
    // found.
    int row = -1;
    for (int i = 0; i < window->ListView1->ItemCount(); ++i)
        if (TextToWide(root) + window->ListView1->Items(i)->WideCaption() == file)
            row = i;
    ASSERT_GE(row, 0);
    SelectRows({row});
    RunTool("\"" + tool + "\"");
    EXPECT_EQ(Runs(1), (std::vector<std::vector<std::wstring>>{{file}}));
}

TEST_F(ToolRun, AProgramThatCannotStartIsReportedOncePerFileByNameAndTheOthersAreStillTried) {
    ASSERT_NO_FATAL_FAILURE(ListFiles({L"a.dat", L"b.dat", L"c.dat"}));
    SelectRows({0, 1, 2});
    const std::string missing = temp.PathOf("missing.exe");
    // One program is given by a quoted path, the other by a bare name. The message must show
    // either without quotation marks or options.
    const struct {
        std::string command;
        std::string program;
    } cases[] = {{"\"" + missing + "\" --option", missing},
                 {"tessaline-no-such-tool.exe /x", "tessaline-no-such-tool.exe"}};
    for (const auto& c : cases) {
        DialogAnswerer boxes(IDOK, "", 4, 20000);
        RunTool(c.command);
        boxes.Stop();
        ASSERT_EQ(boxes.Count(), 3) << c.command;
        EXPECT_EQ(boxes.Caption(), Application->Title());
        for (const std::string& text : boxes.Texts())
            EXPECT_EQ(text, "ﾂｰﾙ " + c.program + " を起動できません。\n" +
                                SysErrorMessage(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(window->Tools->Count(), 1) << "the tool stays registered";
        window->Tools->Clear();
    }
}
