/*
 * Drives a tree view by code and by key presses, and checks the nodes, their order and the events.
 * Every test gets a fresh form with an empty LazyTree on it from TreeFixture. Most read the result
 * through the node objects, while the test of wide texts also asks the control's window, to show
 * that both hold the same.
 */
#include "comctrls/TreeView.h"
#include "Input.h"
#include "MessagePump.h"
#include "TestForm.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {
// Lists a node's children only when it opens, as a folder tree does.
class LazyTree : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    int listings = 0;

    // A node marked as having children but with none yet is listed now, before the base class
    // decides on the opening. The added child makes GetFirstChild non-null, so later openings skip
    // the listing.
    bool CanExpand(TTreeNode* node) override {
        if (node->HasChildren() && !node->GetFirstChild()) {
            ++listings;
            AddChild(node, "child of " + node->Text());
        }
        return TCustomTreeView::CanExpand(node);
    }
};

// The form must stay declared before the tree, whose initialiser passes the form's address as
// owner.
struct TreeFixture : testing::Test {
    TTestForm form;
    LazyTree* tree = new LazyTree(&form);

    TreeFixture() {
        tree->SetReadOnly(true);
        tree->SetAlign(TAlign::Client);
        tree->SetParent(&form);
        form.Show();
    }

    // Walks one level only and puts a space after each text, the last included, so expected
    // strings end in a space.
    static std::string Texts(TTreeNode* first) {
        std::string texts;
        for (TTreeNode* node = first; node; node = node->GetNextSibling())
            texts += node->Text() + " ";
        return texts;
    }
};
} // namespace

TEST_F(TreeFixture, SortingByTextOrdersEveryLevelTheWayLstrcmpDoes) {
    TTreeNode* root = tree->AddChild(nullptr, "C:");
    for (const char* name : {"b", "A", "a", "B"})
        tree->AddChild(root, name);
    TTreeNode* inner = tree->AddChild(root, "c");
    for (const char* name : {"_x", "10", "9"})
        tree->AddChild(inner, name);
    // Set after the nodes exist, so it has to sort those already there, on the inner level as well
    // as the outer.
    tree->SetSortType(TSortType::Text);
    // Upper and lower case of a letter stay together, lower first, where a comparison by character
    // code would give "A B a b c". On the inner level the underscore comes before the digits, and
    // 10 before 9 because 1 is less than 9.
    EXPECT_EQ(Texts(root->GetFirstChild()), "a A b B c ");
    EXPECT_EQ(Texts(inner->GetFirstChild()), "_x 10 9 ");
    // The root, its five children and the three below c make 9.
    EXPECT_EQ(tree->NodeCount(), 9);
}

TEST_F(TreeFixture, TextsTheCodePageLacksAreShownExactlyAndSortedAmongTheOthers) {
    TTreeNode* root = tree->AddChild(nullptr, "C:");
    // The Korean syllable and the accented e have no Shift-JIS code, so a name that passed through
    // that encoding would come back changed.
    const std::wstring names[] = {L"cafe", L"\ud55c", L"caf\u00e9", L"Cafe", L"\u65e5\u672c"};
    for (const std::wstring& name : names)
        tree->AddChildObject(root, name, nullptr);
    tree->SetSortType(TSortType::Text);
    std::vector<std::wstring> shown;
    for (TTreeNode* node = root->GetFirstChild(); node; node = node->GetNextSibling()) {
        wchar_t text[32] = L"";
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = node->ItemId();
        item.pszText = text;
        item.cchTextMax = 32;
        SendMessageW(tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(text), node->WideText());
        shown.push_back(text);
    }
    std::vector<std::wstring> sorted(std::begin(names), std::end(names));
    // The expected order is worked out with lstrcmpW at run time instead of being written down, as
    // it depends on the user's locale.
    std::sort(sorted.begin(), sorted.end(), [](const std::wstring& a, const std::wstring& b) {
        return lstrcmpW(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(shown, sorted);
    EXPECT_LT(lstrcmpW(L"cafe", L"caf\u00e9"), 0) << "an accent after its plain letter";
}

TEST_F(TreeFixture, ExpandButtonListsChildrenOnTheFirstOpeningOnly) {
    TTreeNode* root = tree->AddChild(nullptr, "root");
    TTreeNode* folder = tree->AddChild(root, "folder");
    // Marks the folder as having children while it has no child node, the state CanExpand looks
    // for.
    folder->SetHasChildren(true);
    // The root is opened first so that the folder is visible when it is selected; the keys act on
    // the selected node.
    root->Expand(false);
    tree->SetSelected(folder);
    tree->SetFocus();
    PressKey(VK_RIGHT);
    EXPECT_TRUE(folder->Expanded());
    // Left closes the folder and Right opens it again. The second opening finds the child already
    // there, so listings stays at 1.
    PressKey(VK_LEFT);
    PressKey(VK_RIGHT);
    EXPECT_EQ(tree->listings, 1);
    EXPECT_EQ(Texts(folder->GetFirstChild()), "child of folder ");
}

TEST_F(TreeFixture, ExpandAsksTheExpandingHandlerOnceEachTime) {
    TTreeNode* root = tree->AddChild(nullptr, "root");
    tree->AddChild(root, "child");
    int asked = 0;
    tree->OnExpanding = [&](TObject*, TTreeNode*, bool&) { ++asked; };
    root->Expand(false);
    EXPECT_EQ(asked, 1) << "the first opening";
    root->Collapse();
    // The Windows control sends its expanding notification for TVM_EXPAND only until an item has
    // been opened once, so this second opening would go unasked if the class relied on that alone.
    root->Expand(false);
    EXPECT_EQ(asked, 2) << "an opening after the first";
    bool allow = false;
    tree->OnExpanding = [&](TObject*, TTreeNode*, bool& allowExpand) { allowExpand = allow; };
    // The root is still open from the step before; without closing it, the refusal could not be
    // seen.
    root->Collapse();
    root->Expand(false);
    EXPECT_FALSE(root->Expanded()) << "a refusal still holds";
}

TEST_F(TreeFixture, ChangingCanBeRefusedAndChangeNamesTheNode) {
    TTreeNode* first = tree->AddChild(nullptr, "first");
    TTreeNode* second = tree->AddChild(nullptr, "second");
    bool allow = false;
    TTreeNode* changed = nullptr;
    // The handler captures allow by reference, so the test switches between refusing and allowing
    // by setting the variable.
    tree->OnChanging = [&](TObject*, TTreeNode*, bool& allowChange) { allowChange = allow; };
    tree->OnChange = [&](TObject*, TTreeNode* node) { changed = node; };
    tree->SetSelected(second);
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(changed, nullptr);
    allow = true;
    tree->SetSelected(second);
    EXPECT_EQ(tree->Selected(), second);
    EXPECT_EQ(changed, second);
    allow = false;
    tree->SetFocus();
    // Up would move the selection from second to first, so the refusal is tested for the keyboard
    // as well as for SetSelected.
    PressKey(VK_UP);
    EXPECT_EQ(tree->Selected(), second);
    EXPECT_NE(changed, first);
}

TEST_F(TreeFixture, NodesWalkInTreeOrderAndGoWithTheirParents) {
    TTreeNode* a = tree->AddChild(nullptr, "a");
    TTreeNode* a1 = tree->AddChild(a, "a1");
    tree->AddChild(a1, "a1x");
    tree->AddChild(nullptr, "b");
    std::string walk;
    // GetNext goes down to a child first, then to the next sibling, then back up to a later node
    // of a higher level.
    for (TTreeNode* node = tree->GetFirstNode(); node; node = node->GetNext())
        walk += node->Text() + " ";
    EXPECT_EQ(walk, "a a1 a1x b ");
    // Takes a1x along with a1, leaving a and b.
    tree->DeleteNode(a1);
    EXPECT_EQ(tree->NodeCount(), 2);
    EXPECT_EQ(a->Count(), 0);
    tree->ClearNodes();
    EXPECT_EQ(tree->NodeCount(), 0);
    EXPECT_EQ(tree->GetFirstNode(), nullptr);
}
