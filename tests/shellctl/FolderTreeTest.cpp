/*
 * Tests a folder tree against real folders made in a temporary directory on a real drive. SetDrive
 * chooses the root, showing the form builds the tree, FindFolder brings in the nodes down to a
 * path, and Expand lists one more level. The tests then compare texts, order, expand buttons,
 * icons and paths with the disk or the shell. Each node's Data is its full path as wide text,
 * which lets names outside the ANSI code page and very long paths be checked exactly.
 */
#include "FolderTree.h"
#include "MessagePump.h"
#include "sysutils/SysUtils.h"
#include "TempFolder.h"
#include "TestForm.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// temp is declared before form, so the form is destroyed first and the folders go only afterwards.
// The form is not shown here: each test prepares its folders and drive before the tree is built.
struct TreeFixture : testing::Test {
    TempFolder temp;
    TTestForm form;
    TFolderTree* tree = new TFolderTree(&form);

    TreeFixture() {
        tree->SetAlign(TAlign::Client);
        tree->SetParent(&form);
    }

    // Attributes are set after creation, and 0 leaves the folder as it was made.
    std::string MakeFolder(const std::string& relative, DWORD attributes = 0) {
        const std::string path = temp.MakeFolder(relative);
        if (attributes)
            SetFileAttributesA(path.c_str(), attributes);
        return path;
    }

    // Converts to ANSI text, which is enough for drive roots. Tests with names outside the code
    // page compare the wide Data or WideText instead.
    static std::string PathOf(TTreeNode* node) {
        return WideToText(static_cast<const wchar_t*>(node->Data()));
    }

    static std::vector<std::string> ChildTexts(TTreeNode* node) {
        std::vector<std::string> texts;
        for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            texts.push_back(child->Text());
        return texts;
    }

    // Returns null when no direct child has the text; deeper levels aren't searched.
    TTreeNode* Child(TTreeNode* node, const std::string& text) {
        for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->Text() == text)
                return child;
        return nullptr;
    }

    std::string TempDrive() const { return temp.Path().substr(0, 1); }
};
} // namespace

TEST_F(TreeFixture, RootIsTheDriveWithItsFoldersSortedAndExpanded) {
    tree->SetDrive(TempDrive()[0]);
    form.Show();
    TTreeNode* root = tree->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetNextSibling(), nullptr);
    EXPECT_EQ(PathOf(root), TempDrive() + ":\\");
    EXPECT_TRUE(root->Expanded());
    const std::vector<std::string> texts = ChildTexts(root);
    ASSERT_FALSE(texts.empty());
    // lstrcmpA compares by the user's locale, in word order and not by byte values, so this is the
    // order the tree has to follow.
    for (size_t i = 1; i < texts.size(); ++i)
        EXPECT_LE(lstrcmpA(texts[i - 1].c_str(), texts[i].c_str()), 0)
            << texts[i - 1] << " " << texts[i];
    tree->SetSelected(root);
    EXPECT_EQ(tree->GetFolderPath(), TextToWide(TempDrive() + ":\\"));
}

// A folder gets a button only if it has a subfolder that is neither hidden nor system and doesn't
// start with a dot. The same marks don't keep a folder itself out of the list: shown is hidden and
// still appears, while file.txt doesn't.
TEST_F(TreeFixture, ExpandButtonOnlyWhereAVisibleSubfolderIs) {
    MakeFolder("plain");
    MakeFolder("plain\\inner");
    MakeFolder("onlyHidden");
    MakeFolder("onlyHidden\\secret", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder("onlySystem");
    MakeFolder("onlySystem\\sys", FILE_ATTRIBUTE_SYSTEM);
    MakeFolder("onlyDot");
    MakeFolder("onlyDot\\.git");
    MakeFolder("filesOnly");
    temp.Write("filesOnly\\picture.bmp", {'B', 'M'});
    MakeFolder("shown", FILE_ATTRIBUTE_HIDDEN);
    temp.Write("file.txt", {'x'});
    tree->SetDrive(TempDrive()[0]);
    form.Show();
    TTreeNode* folder = tree->FindFolder(temp.WidePath());
    ASSERT_NE(folder, nullptr);
    folder->Expand(false);
    EXPECT_EQ(ChildTexts(folder), (std::vector<std::string>{"filesOnly", "onlyDot", "onlyHidden",
                                                            "onlySystem", "plain", "shown"}));
    const struct {
        const char* name;
        bool button;
    } cases[] = {{"plain", true},    {"onlyHidden", false}, {"onlySystem", false},
                 {"onlyDot", false}, {"filesOnly", false},  {"shown", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Child(folder, c.name)->HasChildren(), c.button) << c.name;
    TTreeNode* hidden = Child(folder, "onlyHidden");
    // Expanding a folder without a button must add nothing, even though a hidden subfolder is
    // there.
    hidden->Expand(false);
    EXPECT_TRUE(ChildTexts(hidden).empty()) << "only listed when it shows a button";
}

// A best-fit form ("cafe") names another folder; a "?" form is a pattern.
TEST_F(TreeFixture, FoldersTheCodePageLacksAreShownAndProbedByTheirExactNames) {
    const std::wstring accented = temp.MakeFolder(L"caf\u00e9");
    // Only the unaccented folder gets a subfolder. If the accented one were probed by its best-fit
    // name, it would find inner and wrongly show a button.
    temp.MakeFolder(L"cafe\\inner");
    temp.MakeFolder(L"\ud3f4\ub354\\\U0001F600");
    tree->SetDrive(TempDrive()[0]);
    form.Show();
    TTreeNode* folder = tree->FindFolder(temp.WidePath());
    ASSERT_NE(folder, nullptr);
    folder->Expand(false);
    std::vector<std::wstring> texts;
    for (TTreeNode* child = folder->GetFirstChild(); child; child = child->GetNextSibling())
        texts.push_back(child->WideText());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"cafe", L"caf\u00e9", L"\ud3f4\ub354"}));
    TTreeNode* cafe = tree->FindFolder(accented);
    ASSERT_NE(cafe, nullptr);
    EXPECT_EQ(cafe->WideText(), L"caf\u00e9");
    EXPECT_FALSE(cafe->HasChildren()) << "the subfolder of the look-alike";
    TTreeNode* korean = tree->FindFolder(temp.PathOf(L"\ud3f4\ub354"));
    ASSERT_NE(korean, nullptr);
    EXPECT_TRUE(korean->HasChildren());
    korean->Expand(false);
    ASSERT_NE(korean->GetFirstChild(), nullptr);
    // The selected folder's name lies outside the basic plane and takes two wide characters, so
    // the path returned has to keep both.
    tree->SetSelected(korean->GetFirstChild());
    EXPECT_EQ(tree->GetFolderPath(), temp.PathOf(L"\ud3f4\ub354\\\U0001F600"));
}

// Names differ in case and include numbers, so byte order would put Alpha2 and Beta before alpha.
// Word order also puts 10 before 9, since digits are compared one by one.
TEST_F(TreeFixture, ChildrenAreListedOnceAndEveryLevelStaysSorted) {
    for (const char* name : {"Beta", "alpha", "Alpha2", "10", "9"})
        MakeFolder(std::string("x\\") + name);
    MakeFolder("x\\alpha\\deep");
    for (const char* name : {"Z", "y"})
        MakeFolder(std::string("w\\") + name);
    tree->SetDrive(TempDrive()[0]);
    form.Show();
    TTreeNode* x = tree->FindFolder(temp.PathOf(L"x"));
    ASSERT_NE(x, nullptr);
    x->Expand(false);
    const std::vector<std::string> wordOrder{"10", "9", "alpha", "Alpha2", "Beta"};
    EXPECT_EQ(ChildTexts(x), wordOrder);
    TTreeNode* alpha = Child(x, "alpha");
    ASSERT_NE(alpha, nullptr);
    // Collapsing and expanding again must neither add nodes nor replace them: the count stays, and
    // alpha is still the same object.
    const int nodes = tree->NodeCount();
    x->Collapse();
    x->Expand(false);
    EXPECT_EQ(tree->NodeCount(), nodes);
    EXPECT_EQ(Child(x, "alpha"), alpha);
    // A later listing elsewhere keeps this level in order.
    tree->FindFolder(temp.PathOf(L"w"))->Expand(false);
    EXPECT_EQ(ChildTexts(x), wordOrder);
    alpha->Expand(false);
    tree->SetSelected(Child(alpha, "deep"));
    EXPECT_EQ(tree->GetFolderPath(), temp.PathOf(L"x\\alpha\\deep"));
}

TEST_F(TreeFixture, DriveIsUpperCaseAndASameLetterBuildsNothing) {
    tree->SetDrive('z');
    form.Show();
    EXPECT_EQ(tree->Drive(), 'Z');
    TTreeNode* root = tree->GetFirstNode();
    // An unchanged first node shows that the tree wasn't rebuilt. The letter is compared after it
    // has been made upper case, so a small z counts as the same drive.
    tree->SetDrive('z');
    EXPECT_EQ(tree->GetFirstNode(), root);
    tree->SetDrive('C');
    EXPECT_EQ(PathOf(tree->GetFirstNode()), "C:\\");
    EXPECT_EQ(tree->GetFirstNode()->GetNextSibling(), nullptr);
    // Changing the drive has to remove the old tree completely, so every remaining node must lie
    // on C.
    for (int i = 0; i < tree->NodeCount(); ++i)
        EXPECT_EQ(PathOf(tree->Nodes(i)).substr(0, 3), "C:\\");
}

// Without a SetDrive call, showing the form is enough to pick a drive and build its root.
TEST_F(TreeFixture, NoDriveTakesTheWindowsDirectorysDrive) {
    form.Show();
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(tree->Drive(), windows[0]);
    EXPECT_EQ(PathOf(tree->GetFirstNode()), std::string(1, windows[0]) + ":\\");
}

TEST(FolderTree, DriveSetWhileLoadingBuildsOneTreeForTheLastLetter) {
    TFolderTree* tree = nullptr;
    // Starts at -1, so the 0 expected below also proves that the loading function ran.
    int nodesWhileLoading = -1;
    TTestForm form([&](TTestForm& f) {
        tree = new TFolderTree(&f);
        tree->SetParent(&f);
        // Creates the window early, so the missing nodes can't be put down to a missing handle: it
        // is loading that holds the building back.
        tree->HandleNeeded();
        tree->SetDrive('Z');
        tree->SetDrive('C');
        nodesWhileLoading = tree->NodeCount();
    });
    EXPECT_EQ(nodesWhileLoading, 0);
    ASSERT_NE(tree->GetFirstNode(), nullptr);
    EXPECT_EQ(TreeFixture::PathOf(tree->GetFirstNode()), "C:\\");
    EXPECT_EQ(tree->GetFirstNode()->GetNextSibling(), nullptr);
}

// The shell is asked for a folder's icons only when the window shows it; what
// the window then shows is what the shell gives for the folder.
TEST_F(TreeFixture, AFolderShowsTheShellsIconsForItClosedAndOpen) {
    MakeFolder("pictures");
    tree->SetDrive(TempDrive()[0]);
    form.Show();
    TTreeNode* folder = tree->FindFolder(temp.WidePath());
    ASSERT_NE(folder, nullptr);
    folder->Expand(false);
    TTreeNode* pictures = Child(folder, "pictures");
    ASSERT_NE(pictures, nullptr);
    // Asks the control by message, as its painting would, instead of reading the node. This makes
    // the tree fetch icons it has put off until now.
    TVITEMW shown{};
    shown.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    shown.hItem = pictures->ItemId();
    ASSERT_TRUE(SendMessageW(tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&shown)));
    ITEMIDLIST* list = ILCreateFromPathW(static_cast<const wchar_t*>(pictures->Data()));
    ASSERT_NE(list, nullptr);
    SHFILEINFOW closed{}, open{};
    // The folder is passed as an item list, and both calls ask for indexes into the system image
    // list, so the numbers can be compared with those of the tree.
    const UINT flags = SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON;
    SHGetFileInfoW(reinterpret_cast<const wchar_t*>(list), 0, &closed, sizeof closed, flags);
    SHGetFileInfoW(reinterpret_cast<const wchar_t*>(list), 0, &open, sizeof open,
                   flags | SHGFI_OPENICON);
    ILFree(list);
    EXPECT_EQ(shown.iImage, closed.iIcon);
    EXPECT_EQ(shown.iSelectedImage, open.iIcon);
    // Once asked for, the icon is also stored in the node.
    EXPECT_EQ(pictures->ImageIndex(), closed.iIcon);
    EXPECT_NE(closed.iIcon, open.iIcon) << "the two icons differ, so the test tells them apart";
}

// The shell holds paths in buffers of MAX_PATH characters: it cuts a longer
// one (which may name another folder) and opens none. Such folders are shown
// by their exact paths, and their subfolders are listed from the disk.
TEST_F(TreeFixture, FoldersBeyondTheLongestPathAreShownByTheirExactPaths) {
    // Adds folders of 40 characters until the full path has at least MAX_PATH + 40 = 300. The
    // letter comes from the current length: 40 % 26 = 14 gives o, then 81 % 26 = 3 gives d, so
    // neighbouring levels differ.
    std::wstring relative = std::wstring(40, L'a');
    while (temp.PathOf(relative).size() < MAX_PATH + 40)
        relative += L"\\" + std::wstring(40, static_cast<wchar_t>(L'a' + relative.size() % 26));
    const std::wstring deep = temp.MakeFolder(relative);
    // What a cut at MAX_PATH - 1 characters leaves, a folder of its own.
    std::wstring cut = deep.substr(0, MAX_PATH - 1);
    // A cut right after a separator leaves a trailing backslash, which isn't part of a folder's
    // name. The cut may then match a folder that already exists, which the next check accepts.
    while (cut.back() == L'\\')
        cut.pop_back();
    ASSERT_TRUE(CreateDirectoryW(cut.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    temp.MakeFolder(relative + L"\\inner\\innermost");
    temp.MakeFolder(relative + L"\\secret");
    SetFileAttributesW((deep + L"\\secret").c_str(), FILE_ATTRIBUTE_HIDDEN);
    tree->SetDrive(TempDrive()[0]);
    form.Show();
    TTreeNode* node = tree->FindFolder(deep);
    ASSERT_NE(node, nullptr);
    // Compares lengths first, which shows plainly whether a path was cut; the exact comparison
    // follows.
    EXPECT_EQ(TextToWide(PathOf(node)).size(), deep.size());
    EXPECT_EQ(static_cast<const wchar_t*>(node->Data()), deep);
    EXPECT_EQ(node->WideText(), deep.substr(deep.find_last_of(L'\\') + 1));
    EXPECT_TRUE(node->HasChildren());
    TTreeNode* look = tree->FindFolder(cut);
    ASSERT_NE(look, nullptr);
    // Finding the shorter folder must give another node, or the long path had been mistaken for
    // its cut form.
    EXPECT_NE(look, node);
    node->Expand(false);
    // The hidden folder is listed here too, and as it is empty it shows no button, so the rules
    // for short paths hold beyond the limit.
    EXPECT_EQ(ChildTexts(node), (std::vector<std::string>{"inner", "secret"}));
    TTreeNode* inner = Child(node, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->HasChildren());
    EXPECT_FALSE(Child(node, "secret")->HasChildren());
    inner->Expand(false);
    ASSERT_NE(inner->GetFirstChild(), nullptr);
    tree->SetSelected(inner->GetFirstChild());
    EXPECT_EQ(tree->GetFolderPath(), deep + L"\\inner\\innermost");
    // The shell can't open this path, yet the node must still have some icon, and -1 would mean
    // none.
    EXPECT_NE(inner->GetFirstChild()->ImageIndex(), -1);
}
