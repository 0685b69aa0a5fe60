// Times a program from its launch until its main window is visible, against a
// bare Win32 window with a tree view of the same drive, in one run; then the
// same program again from a start folder that holds many plug-ins.
// Usage: startup_bench PROGRAM BARE-PROGRAM START-FOLDER PLUGIN-START-FOLDER PLUGINS
//        [RESULTS-FILE]
#include "Report.h"
#include "Timing.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
const int kRuns = 7;

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM search) noexcept {
    auto& s = *reinterpret_cast<Search*>(search);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // The main window: visible, with a caption (hint and tooltip windows have none).
    if (process == s.process && IsWindowVisible(window) &&
        (GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

// Seconds from CreateProcess until the program shows its main window; the
// program is closed again afterwards.
double Launch(const std::string& program, const std::string& folder) {
    STARTUPINFOA startup{sizeof startup};
    PROCESS_INFORMATION process{};
    std::string command = "\"" + program + "\"";
    const double start = Now();
    if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process))
        throw std::runtime_error("cannot start " + program);
    Search search{process.dwProcessId, nullptr};
    double shown = 0;
    while (!search.found && Now() - start < 30) {
        EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            shown = Now() - start;
        else
            Sleep(1);
    }
    if (search.found)
        PostMessageA(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!search.found)
        throw std::runtime_error(program + " showed no window");
    return shown;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::printf("usage: startup_bench PROGRAM BARE-PROGRAM START-FOLDER PLUGIN-START-FOLDER"
                    " PLUGINS [RESULTS-FILE]\n");
        return 2;
    }
    const std::string program = argv[1], bare = argv[2], start = argv[3], crowded = argv[4];
    const int plugins = std::atoi(argv[5]);
    try {
        Launch(program, start); // warm-up: the system's caches
        std::vector<double> ours, baseline, many;
        for (int i = 0; i < kRuns; ++i) {
            baseline.push_back(Launch(bare, start));
            ours.push_back(Launch(program, start));
            many.push_back(Launch(program, crowded));
        }
        const Summary a = Summarize(ours), b = Summarize(baseline), c = Summarize(many);
        TReport report;
        report.Line("start-up, launch to visible main window, ms (min / median of %d):", kRuns);
        report.Line("  bare Win32 window with a tree view    %7.1f / %7.1f", Ms(b.min),
                    Ms(b.median));
        report.Line("  Tessaline, no plug-in                 %7.1f / %7.1f   ratio %.2f / %.2f"
                    "   goal <= 1.50",
                    Ms(a.min), Ms(a.median), a.min / b.min, a.median / b.median);
        report.Line("  Tessaline, %2d plug-ins                %7.1f / %7.1f   ratio %.2f / %.2f;"
                    " %.2f / %.2f to no plug-in",
                    plugins, Ms(c.min), Ms(c.median), c.min / b.min, c.median / b.median,
                    c.min / a.min, c.median / a.median);
        report.Line("    %.2f ms per plug-in (medians)   goal <= 5",
                    Ms((c.median - a.median) / plugins));
        report.Save(argc > 6 ? argv[6] : "", true);
    } catch (const std::exception& error) {
        std::printf("startup_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
