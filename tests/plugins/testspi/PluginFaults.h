#pragma once

#include "PluginAnswers.h"

#include <string>

// The ways a badly written plug-in fails, chosen by the answers
// "fault" (null-write, stack-overflow, endless-loop, heap-corruption, overrun)
// and "fault-in" (the function that fails, GetPicture by default).

// Fails as the answers say, if they choose this function; otherwise returns.
// The buffer is GetPluginInfo's, which "overrun" writes 600 bytes into; the
// other calls have none, and for them an overrun does nothing.
void failIfChosen(const Answers& answers, const std::string& function, char* buffer = nullptr);
