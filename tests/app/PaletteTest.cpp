/*
 * Registers three component units one by one, looks up each class name on the palette page Zelk,
 * and has the entry found there create a component, whose dynamic type must be the registered
 * class.
 */
#include "classes/ComponentPalette.h"
#include "DriveComboEx.h"
#include "FolderTree.h"
#include "Spi.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace {
struct Registration {
    const char* className;
    void (*registerUnit)();
    bool (*isOfClass)(TComponent* component);
};

template <class T> bool IsA(TComponent* component) {
    return dynamic_cast<T*>(component) != nullptr;
}

const Registration registrations[] = {
    {"TSpi", Spi::Register, IsA<TSpi>},
    {"TFolderTree", FolderTree::Register, IsA<TFolderTree>},
    {"TDriveComboEx", DriveComboEx::Register, IsA<TDriveComboEx>},
};
} // namespace

TEST(Palette, EachReusablePartRegistersOnThePageZelkAndMakesItsOwnClass) {
    for (const Registration& unit : registrations) {
        unit.registerUnit();
        const auto entries = PaletteComponents("Zelk");
        const auto found =
            std::find_if(entries.begin(), entries.end(),
                         [&](const TPaletteEntry& e) { return e.ClassName == unit.className; });
        // Ends the test when the name is missing, because found is dereferenced two lines below
        // and must not be the end iterator.
        ASSERT_NE(found, entries.end()) << unit.className;
        TComponent owner(nullptr);
        EXPECT_TRUE(unit.isOfClass(found->Create(&owner))) << unit.className;
    }
}
