#pragma once

class TMainWindow;

// The external tools: the main window's list of them, saved under the
// current user's registry key Software\Zelk\Tessaline\Tools (a "Count" and
// one numbered key per tool holding "Exe_file" and "Name"), and shown as
// items of the list's popup menu after its fixed items.

// Appends the saved tools to the window's lists and sets their count. A
// store that cannot be read as it stands (a value of the wrong type, a count
// far beyond the keys there are) raises ERegistryException naming the key
// and changes neither the lists nor the registry.
void LoadTools(TMainWindow* window);
// Replaces the saved tools by the window's list.
void SaveTools(TMainWindow* window);
// Removes all of the program's registry data; the lists stay as they are.
void DeleteRegistryData(TMainWindow* window);
void AddToolMenuItems(TMainWindow* window);
// Removes the popup menu's items after its fixed ones.
void RemoveToolMenuItems(TMainWindow* window);
void ClearTools(TMainWindow* window);
// Loads the lists and the popup menu's tool items anew from the registry. A
// damaged store is shown to the user and loads as no tools.
void RefreshTools(TMainWindow* window);
