#include "Component.h"
#include <gtest/gtest.h>

TEST(Component, OwnerFreesWhatItOwns) {
    auto* owner = new TComponent(nullptr);
    auto* child = new TComponent(owner);
    new TComponent(child);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(child->ComponentCount(), 1);
    delete owner;
}
