#pragma once

#include <functional>

// Runs the function when this thread next handles its messages, as if a
// user had acted then: inside a long command that lets messages through.
void PostCall(std::function<void()> call);
