/*
 * Exercises the tool list as a bare model with no window attached: edits, rejected indexes and the
 * trip through the registry. The fixture owns one list and a counter that the list's OnChange
 * callback raises; Fill sets up the contents and zeroes the counter, so that a test counts just
 * the changes it makes itself. NamesOf reads a list back and checks on the way that name and
 * command text still belong together. The loading test uses a second list, so that what it reads
 * must have come from the store.
 */
#include "SavedRegistryKey.h"
#include "sysutils/Exceptions.h"
#include "ToolList.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using Names = std::vector<std::string>;

struct ToolListModel : testing::Test {
    TToolList list{nullptr};
    int changes = 0;

    ToolListModel() {
        list.OnChange = [this](const TObject* sender) {
            EXPECT_EQ(sender, &list);
            ++changes;
        };
    }

    // A tool's command text is its name and ".exe", which Names checks.
    static TToolList::TTool Named(const std::string& name) { return {name, name + ".exe"}; }

    static Names NamesOf(const TToolList& tools) {
        Names names;
        for (int i = 0; i < tools.Count(); ++i) {
            names.push_back(tools.Tools(i).Name);
            EXPECT_EQ(tools.Tools(i).CommandText, names.back() + ".exe") << i;
        }
        return names;
    }

    void Fill(const Names& names) {
        // Adding at Count() appends: that index is one past the last tool, and Add still accepts
        // it.
        for (const std::string& name : names)
            list.Add(list.Count(), Named(name));
        changes = 0;
    }
};
} // namespace

TEST_F(ToolListModel, EachChangeIsToldOnceAndMovesNameAndCommandTogether) {
    Fill({"A", "B", "C"});
    // The steps build on one another, each starting from the list the one before it left, so their
    // order matters. Move names the index the tool has afterwards: Move(0, 2) on A2 X C Z gives X
    // C A2 Z.
    const struct Step {
        const char* what;
        std::function<void(TToolList&)> change;
        Names after;
    } steps[] = {
        {"add in front of B", [](TToolList& l) { l.Add(1, Named("X")); }, {"A", "X", "B", "C"}},
        {"add at the end", [](TToolList& l) { l.Add(4, Named("Z")); }, {"A", "X", "B", "C", "Z"}},
        {"edit the first", [](TToolList& l) { l.Edit(0, Named("A2")); },
         {"A2", "X", "B", "C", "Z"}},
        {"delete B", [](TToolList& l) { l.Delete(2); }, {"A2", "X", "C", "Z"}},
        {"move the first down", [](TToolList& l) { l.Move(0, 2); }, {"X", "C", "A2", "Z"}},
        {"move the last to the top", [](TToolList& l) { l.Move(3, 0); }, {"Z", "X", "C", "A2"}},
        {"move onto itself", [](TToolList& l) { l.Move(1, 1); }, {"Z", "X", "C", "A2"}},
        {"clear", [](TToolList& l) { l.Clear(); }, {}},
    };
    int expectedChanges = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(list);
        EXPECT_EQ(NamesOf(list), step.after);
        // After the nth step the total must be n, so a change told twice or not at all fails at
        // its own step. Moving a tool onto itself counts as a change too.
        EXPECT_EQ(changes, ++expectedChanges);
    }
}

TEST_F(ToolListModel, AToolNumberOutsideTheListRaisesAndChangesNothing) {
    const Names names{"A", "B"};
    Fill(names);
    // With two tools the valid indexes are 0 and 1, and Add also takes 2. Move's target must be an
    // existing index, since moving does not lengthen the list.
    const struct Case {
        const char* what;
        std::function<void(TToolList&)> change;
    } cases[] = {
        {"add before the first", [](TToolList& l) { l.Add(-1, Named("X")); }},
        {"add beyond the end", [](TToolList& l) { l.Add(3, Named("X")); }},
        {"edit beyond the end", [](TToolList& l) { l.Edit(2, Named("X")); }},
        {"delete a negative number", [](TToolList& l) { l.Delete(-1); }},
        {"move beyond the end", [](TToolList& l) { l.Move(0, 2); }},
        {"move from beyond the end", [](TToolList& l) { l.Move(2, 0); }},
        {"read beyond the end", [](TToolList& l) { l.Tools(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.change(list), EInvalidOperation);
        EXPECT_EQ(NamesOf(list), names);
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(ToolListModel, LoadingReplacesTheListByTheSavedOneAndADamagedStoreChangesNothing) {
    SavedRegistryKey saved;
    Fill({"A", "B", "C"});
    list.Save();
    TToolList other(nullptr);
    other.Add(0, Named("Old"));
    int otherChanges = 0;
    other.OnChange = [&](TObject*) { ++otherChanges; };
    other.Load();
    EXPECT_EQ(NamesOf(other), (Names{"A", "B", "C"})) << "replaced, not appended to";
    EXPECT_EQ(otherChanges, 1);

    // Gives Count a text type where loading expects a number. Load has to throw before it touches
    // the list or calls OnChange.
    SetRegistryValue("Software\\Zelk\\Tessaline\\Tools", "Count", REG_SZ, {'3', 0});
    EXPECT_THROW(list.Load(), ERegistryException);
    EXPECT_EQ(NamesOf(list), (Names{"A", "B", "C"}));
    EXPECT_EQ(changes, 0);
}
