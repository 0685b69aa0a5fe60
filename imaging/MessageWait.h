#pragma once

#include <windows.h>

// How long the window's thread waits for a plug-in or a reading thread
// before it asks again whether to go on.
constexpr DWORD AskEvery = 100; // milliseconds

// Waits for one of the handles or for input to the thread; the result is
// MsgWaitForMultipleObjects'. Input that woke the wait counts once: the
// next wait is for input that comes after it.
DWORD WaitWithMessages(DWORD count, const HANDLE* handles, DWORD milliseconds);
