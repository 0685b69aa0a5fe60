#pragma once

#include <string>

// A plain modal message with an OK button, captioned with the application's title.
void ShowMessage(const std::string& text);
