/*
 * Checks ownership, free notifications and the end of loading in TComponent. Probe overrides the
 * virtual methods and writes each call to a journal, so comparing the journal with a list of
 * strings checks both what happened and in which order.
 */
#include "classes/Component.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Records what happens to it in a shared journal.
class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::string name, std::vector<std::string>& journal)
        : TComponent(owner), journal_(journal) {
        SetName(std::move(name));
    }
    // Runs before the destructor of TComponent, so an owner enters itself in the journal before
    // the components it owns.
    ~Probe() override { journal_.push_back("~" + Name()); }

protected:
    void Loaded() override {
        TComponent::Loaded();
        journal_.push_back("loaded " + Name());
    }
    void Notification(TComponent* component) override {
        journal_.push_back(Name() + " hears " + component->Name());
    }

private:
    // Held by reference, and written to even during destruction, so the journal must be declared
    // before the probes that use it.
    std::vector<std::string>& journal_;
};
} // namespace

TEST(Component, OwnerFreesWhatItOwnsLastFirst) {
    std::vector<std::string> journal;
    auto* owner = new Probe(nullptr, "owner", journal);
    auto* first = new Probe(owner, "first", journal);
    new Probe(first, "grandchild", journal);
    new Probe(owner, "second", journal);
    EXPECT_EQ(owner->ComponentCount(), 2);
    delete owner;
    // "second" was added last and goes first. "grandchild" belongs to "first" and is freed as part
    // of it.
    EXPECT_EQ(journal, (std::vector<std::string>{"~owner", "~second", "~first", "~grandchild"}));
}

TEST(Component, FreedComponentLeavesItsOwner) {
    std::vector<std::string> journal;
    Probe owner(nullptr, "owner", journal);
    delete new Probe(&owner, "short", journal);
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Component, FreeNotificationTellsTheListenerOnce) {
    std::vector<std::string> journal;
    Probe owner(nullptr, "owner", journal);
    auto* watched = new Probe(&owner, "watched", journal);
    auto* listener = new Probe(&owner, "listener", journal);
    watched->FreeNotification(listener);
    // Registering twice must not lead to two notices.
    watched->FreeNotification(listener);
    delete watched;
    EXPECT_EQ(journal, (std::vector<std::string>{"~watched", "listener hears watched"}));
    journal.clear();
    delete listener; // must not reach the freed component
    EXPECT_EQ(journal, (std::vector<std::string>{"~listener"}));
}

TEST(Component, LoadingEndsChildrenFirstAndOnlyOnce) {
    std::vector<std::string> journal;
    Probe form(nullptr, "form", journal);
    form.BeginLoading();
    // Created while its owner is loading, the panel is loading too without being told.
    auto* panel = new Probe(&form, "panel", journal);
    new Probe(panel, "button", journal);
    EXPECT_TRUE(panel->IsLoading());
    form.EndLoading();
    form.EndLoading();
    EXPECT_FALSE(panel->IsLoading());
    EXPECT_EQ(journal, (std::vector<std::string>{"loaded button", "loaded panel", "loaded form"}));
}
