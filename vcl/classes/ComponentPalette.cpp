/*
 * Keeps one program-wide list of component factories, which RegisterComponent fills and
 * PaletteComponents copies out by page.
 */
#include "classes/ComponentPalette.h"
#include <algorithm>

namespace {
std::vector<TPaletteEntry>& Palette() {
    // Made on first use, so registering works even during static initialisation.
    static std::vector<TPaletteEntry> entries;
    return entries;
}
} // namespace

void RegisterComponent(const std::string& page, const std::string& className,
                       TComponentFactory create) {
    auto& entries = Palette();
    auto same = [&](const TPaletteEntry& e) { return e.Page == page && e.ClassName == className; };
    // Registering the same page and class again replaces the earlier entry and moves it to the
    // end.
    entries.erase(std::remove_if(entries.begin(), entries.end(), same), entries.end());
    entries.push_back({page, className, std::move(create)});
}

std::vector<TPaletteEntry> PaletteComponents(const std::string& page) {
    std::vector<TPaletteEntry> found;
    std::copy_if(Palette().begin(), Palette().end(), std::back_inserter(found),
                 [&](const TPaletteEntry& e) { return e.Page == page; });
    return found;
}
