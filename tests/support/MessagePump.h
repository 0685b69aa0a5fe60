#pragma once

#include <functional>

// Runs the thread's messages until the condition holds or the time is up;
// returns whether it held.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the messages that are queued now, and those they cause, for a moment.
void PumpFor(int milliseconds);
