#pragma once

#include "classes/Component.h"
#include "classes/Events.h"
#include <string>
#include <vector>

// The registered external tools, by tool number: a display name and a
// command text each. They are saved under the current user's registry key
// Software\Zelk\Tessaline\Tools, a "Count" and one numbered key per tool
// holding "Exe_file" and "Name". OnChange runs after every change.
class TToolList : public TComponent {
public:
    struct TTool {
        std::string Name;
        std::string CommandText;
    };

    explicit TToolList(TComponent* owner) : TComponent(owner) {}

    int Count() const { return static_cast<int>(tools_.size()); }
    const TTool& Tools(int tool) const;

    // Puts the tool at the position (Count() for the end); those from there on move up one.
    void Add(int position, const TTool& tool);
    void Edit(int tool, const TTool& changed);
    void Delete(int tool);
    // Takes the tool out and puts it back at the position it then has.
    void Move(int tool, int position);
    void Clear();

    // Replaces the list by the saved tools. A store that cannot be read as it
    // stands (a value of the wrong type, a count far beyond the keys there
    // are) raises ERegistryException naming the key and changes neither the
    // list nor the registry.
    void Load();
    // Replaces the saved tools by the list.
    void Save() const;
    // Removes all of the program's registry data, the maker's key left;
    // no list changes.
    static void DeleteRegistryData();

    TNotifyEvent OnChange;

private:
    void CheckTool(int tool, int count) const;
    void Changed();

    std::vector<TTool> tools_;
};
