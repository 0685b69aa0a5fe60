#include "comctrls/TreeView.h"
#include "Input.h"
#include "MessagePump.h"
#include "TestForm.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// Lists a node's children only when it opens, as a folder tree does.
class LazyTree : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    int listings = 0;

    bool CanExpand(TTreeNode* node) override {
        if (node->HasChildren() && !node->GetFirstChild()) {
            ++listings;
            AddChild(node, "child of " + node->Text());
        }
        return TCustomTreeView::CanExpand(node);
    }
};

struct TreeFixture : testing::Test {
    TTestForm form;
    LazyTree* tree = new LazyTree(&form);

    TreeFixture() {
        tree->SetReadOnly(true);
        tree->SetAlign(TAlign::Client);
        tree->SetParent(&form);
        form.Show();
    }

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
    tree->SetSortType(TSortType::Text);
    EXPECT_EQ(Texts(root->GetFirstChild()), "a A b B c ");
    EXPECT_EQ(Texts(inner->GetFirstChild()), "_x 10 9 ");
    EXPECT_EQ(tree->NodeCount(), 9);
}

TEST_F(TreeFixture, ExpandButtonListsChildrenOnTheFirstOpeningOnly) {
    TTreeNode* root = tree->AddChild(nullptr, "root");
    TTreeNode* folder = tree->AddChild(root, "folder");
    folder->SetHasChildren(true);
    root->Expand(false);
    tree->SetSelected(folder);
    tree->SetFocus();
    PressKey(VK_RIGHT);
    EXPECT_TRUE(folder->Expanded());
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
    root->Expand(false);
    EXPECT_EQ(asked, 2) << "an opening after the first";
    bool allow = false;
    tree->OnExpanding = [&](TObject*, TTreeNode*, bool& allowExpand) { allowExpand = allow; };
    root->Collapse();
    root->Expand(false);
    EXPECT_FALSE(root->Expanded()) << "a refusal still holds";
}

TEST_F(TreeFixture, ChangingCanBeRefusedAndChangeNamesTheNode) {
    TTreeNode* first = tree->AddChild(nullptr, "first");
    TTreeNode* second = tree->AddChild(nullptr, "second");
    bool allow = false;
    TTreeNode* changed = nullptr;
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
    for (TTreeNode* node = tree->GetFirstNode(); node; node = node->GetNext())
        walk += node->Text() + " ";
    EXPECT_EQ(walk, "a a1 a1x b ");
    tree->DeleteNode(a1);
    EXPECT_EQ(tree->NodeCount(), 2);
    EXPECT_EQ(a->Count(), 0);
    tree->ClearNodes();
    EXPECT_EQ(tree->NodeCount(), 0);
    EXPECT_EQ(tree->GetFirstNode(), nullptr);
}
