#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <string>

// Runs the thread's messages until the condition holds or the time is up;
// returns whether it held.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the messages that are queued now, and those they cause, for a moment.
void PumpFor(int milliseconds);

// Runs the thread's messages until the state a next step needs is reached.
// The limit is one only a real fault reaches; a failure then names what was
// awaited and what was seen, so that a log alone explains it.
testing::AssertionResult AwaitState(const std::string& awaited, const std::function<bool()>& reached,
                                    const std::function<std::string()>& seen,
                                    int timeoutMs = 30000);
