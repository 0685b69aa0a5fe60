/*
 * Keeps the tools in a vector whose index is the tool number. Methods taking a number check it
 * before they touch the vector, and changes end in Changed, so that OnChange finds the list
 * complete.
 */
#include "ToolList.h"
#include "sysutils/Exceptions.h"

const TToolList::TTool& TToolList::Tools(int tool) const {
    CheckTool(tool, Count());
    return tools_[tool];
}

void TToolList::Add(int position, const TTool& tool) {
    // The end counts as a position too: with 3 tools, 0 to 3 pass.
    CheckTool(position, Count() + 1);
    tools_.insert(tools_.begin() + position, tool);
    Changed();
}

void TToolList::Edit(int tool, const TTool& changed) {
    CheckTool(tool, Count());
    tools_[tool] = changed;
    Changed();
}

void TToolList::Delete(int tool) {
    CheckTool(tool, Count());
    tools_.erase(tools_.begin() + tool);
    Changed();
}

void TToolList::Move(int tool, int position) {
    CheckTool(tool, Count());
    CheckTool(position, Count());
    TTool moved = std::move(tools_[tool]);
    tools_.erase(tools_.begin() + tool);
    // Moving 0 to 2 in A B C leaves B C, then gives B C A.
    tools_.insert(tools_.begin() + position, std::move(moved));
    Changed();
}

void TToolList::Clear() {
    tools_.clear();
    Changed();
}

void TToolList::CheckTool(int tool, int count) const {
    if (tool < 0 || tool >= count)
        RaiseListIndexError(tool);
}

void TToolList::Changed() {
    if (OnChange)
        OnChange(this);
}
