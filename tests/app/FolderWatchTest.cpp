// The list follows its folder while files there are changed from outside
// the program, in the test's own message loop.
#include "MessagePump.h"
#include "ScanFixture.h"
#include "sysutils/SysUtils.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {
// ScanFixture brings the window, the loaded plug-ins and the pictures folder; the helpers here
// read the list and the plug-in's log afresh at each call, since both change while messages are
// pumped.
struct FolderWatch : testing::Test, ScanFixture {
    // How often the plug-in decoded a file of this name.
    int Reads(const std::string& name) {
        const std::vector<std::string> log = loaded.at(0)->Log();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            // The backslash before the name and the space after it pin down the whole file name:
            // a.dat does not count a line about aa.dat.
            return line.rfind("GetPicture ", 0) == 0 &&
                   line.find("\\" + name + " ") != std::string::npos;
        }));
    }

    bool Listed(const std::string& name) {
        const std::vector<std::string> captions = Captions();
        return std::find(captions.begin(), captions.end(), name) != captions.end();
    }

    // Gives -1 for a name that is not listed, so check the result before passing it to Items. Rows
    // move as files come and go; look a row up again after each change.
    int RowOf(const std::string& name) {
        const std::vector<std::string> captions = Captions();
        const auto found = std::find(captions.begin(), captions.end(), name);
        return found == captions.end() ? -1 : static_cast<int>(found - captions.begin());
    }

    // Waits for the list to show what is awaited; says what it shows when it does not.
    void Await(const char* what, const std::function<bool()>& shown) {
        // The condition is tested while messages are pumped, because the list can follow the
        // folder only when this thread handles them. A timeout is recorded as a failure but does
        // not end the test.
        if (PumpUntil(shown, 2000))
            return;
        std::string rows;
        for (const std::string& caption : Captions())
            rows += " " + caption;
        ADD_FAILURE() << "within 2 s: " << what << "; the list shows:" << rows;
    }
};
} // namespace

TEST_F(FolderWatch, FilesAddedRemovedRenamedAndRewrittenShowWithinTwoSeconds) {
    for (const char* name : {"a.dat", "b.dat", "c.dat", "keep.dat"})
        Picture(name, {1, 2});
    ListDatFiles();
    ASSERT_EQ(window->ListView1->ItemCount(), 4);
    window->ListView1->Items(RowOf("keep.dat"))->SetSelected(true);
    // Cleared after the first listing, so Reads counts just the decoding that later changes cause.
    // Without this, keep.dat could not be expected to have none.
    loaded[0]->ClearLog();

    Picture("d.dat", {1, 2, 3});
    // Written together with d.dat but looked for at the very end, after the list has followed
    // several further changes.
    Picture("other.txt", {1});
    Await("the new file", [&] { return Listed("d.dat"); });
    EXPECT_EQ(Reads("d.dat"), 1);

    DeleteFileA((pictures + "\\b.dat").c_str());
    Await("the removed file gone", [&] { return !Listed("b.dat"); });

    MoveFileA((pictures + "\\c.dat").c_str(), (pictures + "\\e.dat").c_str());
    Await("the renamed file under its new name",
          [&] { return !Listed("c.dat") && Listed("e.dat"); });

    // The size goes from 2 to 50 bytes, so the size column tells the new content from the old.
    Picture("a.dat", std::vector<unsigned char>(50, 7));
    Await("the rewritten file's new size", [&] {
        const int row = RowOf("a.dat");
        return row >= 0 && window->ListView1->Items(row)->SubItem(1) == "50";
    });
    EXPECT_GE(Reads("a.dat"), 1);

    EXPECT_EQ(Reads("keep.dat"), 0) << "an unchanged file is not read again";
    EXPECT_FALSE(Listed("other.txt")) << "the entry's filter holds";
    // Four files at first, d.dat added, b.dat removed and c.dat renamed: a, d, e and keep are
    // left.
    EXPECT_EQ(window->ListView1->ItemCount(), 4);
    const int keep = RowOf("keep.dat");
    // Stops the test here if the row is missing, as Items must not be asked for row -1.
    ASSERT_GE(keep, 0);
    EXPECT_TRUE(window->ListView1->Items(keep)->Selected()) << "the selection stays";
    EXPECT_EQ(window->ListView1->SelCount(), 1);
}

TEST_F(FolderWatch, AnotherFolderIsNoLongerFollowed) {
    const std::string other = temp.MakeFolder("other");
    temp.Write("other\\x.dat", {1});
    Picture("a.dat", {1});
    ListDatFiles();
    Select(other);
    ASSERT_EQ(Captions(), std::vector<std::string>{"x.dat"});
    Picture("b.dat", {1});
    // There is no event to wait for when nothing should happen, so the test pumps for a fixed
    // second, in which a watch still set on the old folder would have time to list b.dat.
    PumpFor(1000);
    EXPECT_EQ(Captions(), std::vector<std::string>{"x.dat"}) << "the folder left behind";
    // Shows that the watch moved to the new folder and did not merely stop.
    temp.Write("other\\y.dat", {1});
    Await("the file new in the folder shown", [&] { return Listed("y.dat"); });
}

namespace {
// Walks one level only, in the order of the tree; what lies deeper is left out.
std::vector<std::wstring> ChildNames(const TTreeNode* node) {
    std::vector<std::wstring> names;
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        names.push_back(child->WideText());
    return names;
}
} // namespace

TEST_F(FolderWatch, TheTreeShowsSubFoldersMadeAndRemovedInOpenedFolders) {
    temp.MakeFolder("pictures\\old");
    Picture("a.dat", {1});
    ListDatFiles();
    TTreeNode* shown = window->FolderTree1->FindFolder(AnsiToWide(pictures));
    ASSERT_NE(shown, nullptr);
    // The node is opened before anything changes, as the test is about folders that have been
    // opened.
    shown->Expand(false);
    ASSERT_EQ(ChildNames(shown), std::vector<std::wstring>{L"old"});
    TTreeNode* above = shown->Parent();

    // The accented name is compared in wide characters throughout, since an ANSI text might not
    // hold it.
    temp.MakeFolder(L"pictures\\caf\u00e9");
    temp.MakeFolder("beside");
    // The comparison covers the order too: the new folder must be placed before old, not added at
    // the end.
    const std::vector<std::wstring> both{L"caf\u00e9", L"old"};
    Await("the new subfolder", [&] { return ChildNames(shown) == both; });
    Await("the new folder beside the one shown", [&] {
        // The parent may hold other folders besides these, so this looks for one name and does not
        // compare the whole list.
        const std::vector<std::wstring> names = ChildNames(above);
        return std::find(names.begin(), names.end(), L"beside") != names.end();
    });
    // RemoveDirectoryA removes empty folders only, and nothing was ever put into old.
    RemoveDirectoryA((pictures + "\\old").c_str());
    Await("the removed subfolder gone",
          [&] { return ChildNames(shown) == std::vector<std::wstring>{L"caf\u00e9"}; });
    EXPECT_EQ(window->FolderTree1->GetFolderPath(), AnsiToWide(pictures)) << "the selection stays";
    EXPECT_EQ(Captions(), std::vector<std::string>{"a.dat"});
}
