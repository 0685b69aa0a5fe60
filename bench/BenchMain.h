#pragma once

#include "forms/Application.h"
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

// A benchmark's own work: two arguments, the results file (may be empty) and
// the notes that head the figures.
using TBenchRun = int (*)(const std::string& first, const std::string& second,
                          const std::string& results, const std::vector<std::string>& notes);

// What every benchmark's main does: "usage" names the program and its
// arguments, the first two of which it needs.
inline int BenchMain(int argc, char** argv, const char* usage, TBenchRun run) {
    const std::string name(usage, std::string(usage).find(' '));
    if (argc < 3) {
        std::printf("usage: %s\n", usage);
        return 2;
    }
    Application->Initialize();
    Application->SetTitle("Tessaline benchmark");
    try {
        return run(argv[1], argv[2], argc > 3 ? argv[3] : "",
                   std::vector<std::string>(argv + std::min(argc, 4), argv + argc));
    } catch (const std::exception& error) {
        std::printf("%s: %s\n", name.c_str(), error.what());
        return 1;
    }
}
