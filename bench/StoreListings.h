#pragma once

#include "Report.h"
#include "ScanDriver.h"
#include <cstddef>
#include <string>
#include <vector>

// What the thumbnail store on disk costs and gives a listing.

// A folder listed first with an empty store, again in the same run, and by a
// new window, as after a restart; the store's bytes for each thumbnail.
struct RestartRun {
    int files = 0;
    double first = 0;
    double again = 0;
    double restart = 0;
    double bytesPerThumbnail = 0;
};

// pluginFile: the entry's plug-in; empty for the bitmaps' entry.
RestartRun MeasureRestart(const std::string& start, const std::string& pluginFile,
                          const std::string& folder, int files);

// Listings with nothing kept, with the store on (emptied first) and off in
// turns, and the most memory while each kind ran (the writer's work included).
struct WritingCost {
    std::vector<double> on;
    std::vector<double> off;
    std::size_t peakOn = 0;
    std::size_t peakOff = 0;
};

// The driver has the folder selected.
WritingCost MeasureWriting(TScanDriver& driver, int repeats);

// Hard links to each file of the folder, copies times, in another folder.
std::vector<std::string> MakeLinkedCopies(const std::vector<std::string>& files,
                                          const std::string& folder, int copies);

void ReportRestart(TReport& report, const char* name, const RestartRun& run, const char* goal);
void ReportWriting(TReport& report, const char* name, const WritingCost& cost);
