#pragma once

#include <windows.h>

// Real mouse and keyboard input, as a user would give it.
void ClickAt(HWND window, POINT client, bool right = false, bool twice = false);
void PressKey(WORD key);
