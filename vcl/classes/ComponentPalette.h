#pragma once

#include <functional>
#include <string>
#include <vector>

class TComponent;

// The components that units offer for placing on forms, by palette page.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

struct TPaletteEntry {
    std::string Page;
    std::string ClassName;
    TComponentFactory Create;
};

void RegisterComponent(const std::string& page, const std::string& className,
                       TComponentFactory create);
std::vector<TPaletteEntry> PaletteComponents(const std::string& page);
