#pragma once

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <windows.h>

// Real mouse and keyboard input, as a user would give it. These handle the
// calling thread's messages meanwhile, so that its windows see the input.
// A key held for the click (VK_CONTROL adds to a selection) goes down once
// the pointer is there: Wine takes the keys' state afresh from the X server
// when the pointer is moved.
void ClickAt(HWND window, POINT client, bool right = false, bool twice = false, WORD heldKey = 0);
// Turns the wheel by notches (away from the user positive) with the pointer there.
void WheelAt(HWND window, POINT client, int notches, WORD heldKey = 0);
// Drags with the left button from one point to another, in steps.
void DragAt(HWND window, POINT from, POINT to);
void PressKey(WORD key);
// Holds the keys down in order, then lets them go: {VK_MENU, 'H'} is Alt+H.
void PressChord(std::initializer_list<WORD> keys);
// Makes the window the foreground window, where keys go, and waits until it
// is: the X server may take its time to give it the focus.
testing::AssertionResult AwaitForeground(HWND window);

// The same from a thread that has no windows of its own (a user acting while
// the test's thread sits in a modal loop): they wait instead.
void UserClickAt(HWND window, POINT client, bool right = false);
// A click in the middle of a control.
void UserClick(HWND control);
// A drag that may end in another window: to is in the client area of target.
void UserDragAt(HWND window, POINT from, HWND target, POINT to);
void UserPress(std::initializer_list<WORD> keys);
// Types the characters into the control that has the keyboard focus.
void UserType(const std::wstring& text);
