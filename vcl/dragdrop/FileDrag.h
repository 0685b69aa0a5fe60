#pragma once

#include <string>
#include <vector>
#include <windows.h>

// Files dragged out of the program as the shell drags them: a real OLE drag
// whose data is the files by their exact wide names (CF_HDROP), which other
// programs take to copy, move or open them. Runs the system's drag loop
// until the button goes up or Esc is pressed; returns the effect the target
// chose (DROPEFFECT_NONE when there was no drop).
DWORD DragFiles(const std::vector<std::wstring>& paths, DWORD allowedEffects);
