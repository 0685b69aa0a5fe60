#pragma once

#include <initializer_list>
#include <windows.h>

// Real mouse and keyboard input, as a user would give it.
void ClickAt(HWND window, POINT client, bool right = false, bool twice = false);
void PressKey(WORD key);
// Holds the keys down in order, then lets them go: {VK_MENU, 'H'} is Alt+H.
void PressChord(std::initializer_list<WORD> keys);
