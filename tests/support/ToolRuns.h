#pragma once

#include <string>
#include <vector>

// The test tool (tests/tools/argvlog) writes down, for every run, the
// arguments its C runtime gave it, beside itself.

// Copies the test tool into a folder; returns its full path there.
std::string InstallTestTool(const std::string& folder);
// The runs written in a folder so far, in the order they started; each run's
// arguments, the program's own name first.
std::vector<std::vector<std::wstring>> ToolRuns(const std::string& folder);
