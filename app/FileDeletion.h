#pragma once

#include <string>
#include <vector>
#include <windows.h>

// Deleting files through the shell by their exact (wide) names: no ANSI form,
// so no "?" that the shell would read as a wildcard and no lookalike name.

// The paths as the shell's file operations take them: each ended by a NUL,
// and one NUL more after the last.
std::wstring ShellPathList(const std::vector<std::wstring>& paths);

// Moves the files to the recycle bin with the shell's own confirmation,
// progress and error messages, owned by the window. True when the user
// called the operation off.
bool MoveToRecycleBin(HWND owner, const std::vector<std::wstring>& paths);

// True when nothing is there under the path any more. A file that cannot be
// looked at (no access) counts as there.
bool FileGone(const std::wstring& path);
