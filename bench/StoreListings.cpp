/*
 * Measures what keeping thumbnails in a database on disk costs and saves when a folder is listed.
 * The measuring functions empty the store, time listings through the driver and return raw
 * figures, which the report functions turn into ratios. The store is flushed before its size is
 * read or a memory peak is taken, so that pending writes are counted.
 */
#include "StoreListings.h"
#include "BenchData.h"
#include "SqliteDatabase.h"
#include "sysutils/SysUtils.h"
#include "Timing.h"
#include <algorithm>
#include <stdexcept>

namespace {
// Counts the pages in use rather than the file's size, because SQLite can keep freed pages in the
// file: 100 pages of 4096 bytes with 20 free give 327680.
double StoreBytes(TScanDriver& driver) {
    driver.Window().ThumbnailStore.Flush();
    TSqliteDatabase database;
    std::int64_t pageSize = 0, pages = 0, free = 0;
    if (database.Open(driver.Window().ThumbnailStore.DatabasePath(), 1000) != 0 ||
        database.QueryInteger("PRAGMA page_size", pageSize) != 0 ||
        database.QueryInteger("PRAGMA page_count", pages) != 0 ||
        database.QueryInteger("PRAGMA freelist_count", free) != 0)
        throw std::runtime_error("cannot read the thumbnail store");
    return static_cast<double>((pages - free) * pageSize);
}

void Choose(TScanDriver& driver, const std::string& pluginFile) {
    if (!driver.ChooseEntry(pluginFile))
        throw std::runtime_error("no filter entry for \"" + pluginFile + "\"");
}

void ExpectListed(TScanDriver& driver, const std::string& folder, int files) {
    if (driver.Listed() != files)
        throw std::runtime_error("listed " + std::to_string(driver.Listed()) + " of " +
                                 std::to_string(files) + " files in " + folder);
}
} // namespace

RestartRun MeasureRestart(const std::string& start, const std::string& pluginFile,
                          const std::string& folder, int files) {
    RestartRun run;
    run.files = files;
    {
        TScanDriver driver(start);
        driver.Window().ThumbnailStore.Empty();
        // The emptied store still takes some pages, which are subtracted below: 40960 bytes before
        // and 1064960 after 100 files give 10240 a thumbnail. The number of files must not be
        // zero.
        const double empty = StoreBytes(driver);
        Choose(driver, pluginFile);
        run.first = driver.Select(folder);
        ExpectListed(driver, folder, files);
        run.bytesPerThumbnail = (StoreBytes(driver) - empty) / files;
        run.again = driver.Rescan();
    }
    // The first window is destroyed by now, so what it held in memory is gone and this listing can
    // gain from the disk alone.
    TScanDriver driver(start);
    Choose(driver, pluginFile);
    run.restart = driver.Select(folder);
    ExpectListed(driver, folder, files);
    return run;
}

WritingCost MeasureWriting(TScanDriver& driver, int repeats) {
    TMainWindow& window = driver.Window();
    WritingCost cost;
    for (int i = 0; i < repeats; ++i) {
        // Each kind first in turn: neither always follows the other.
        for (const bool on : {i % 2 == 0, i % 2 != 0}) {
            // Memory and disk are both emptied, so a listing with the store on finds no more ready
            // than one with it off.
            window.Thumbnails.Clear();
            window.ThumbnailStore.Empty();
            window.Thumbnails.UseStore(on ? &window.ThumbnailStore : nullptr);
            TPeakMemory sampler;
            (on ? cost.on : cost.off).push_back(driver.Rescan());
            // The listing's time is already taken, so waiting for the writer can raise the peak
            // but not the seconds.
            window.ThumbnailStore.Flush();
            std::size_t& peak = on ? cost.peakOn : cost.peakOff;
            peak = std::max(peak, sampler.Stop());
        }
    }
    // An odd number of repeats ends with the store off, so it is put back for later listings.
    window.Thumbnails.UseStore(&window.ThumbnailStore);
    return cost;
}

std::vector<std::string> MakeLinkedCopies(const std::vector<std::string>& files,
                                          const std::string& folder, int copies) {
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<std::string> made;
    for (int copy = 0; copy < copies; ++copy)
        for (const std::string& file : files) {
            // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole name is
            // kept.
            const std::string name = file.substr(file.find_last_of("\\/") + 1);
            const std::string link = JoinPath(folder, std::to_string(copy) + "-" + name);
            // A link left by an earlier run is used again. Hard links cannot cross volumes, so a
            // copy is the fallback.
            if (GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES &&
                !CreateHardLinkA(link.c_str(), file.c_str(), nullptr) &&
                !CopyFileA(file.c_str(), link.c_str(), TRUE))
                throw std::runtime_error("cannot make " + link);
            made.push_back(link);
        }
    return made;
}

void ReportRestart(TReport& report, const char* name, const RestartRun& run, const char* goal) {
    report.Line("  %-16s %6d  first %9.1f  again %8.1f (%.3f)  after a restart %8.1f (%.3f)  %s;"
                " %.0f bytes a thumbnail",
                name, run.files, Ms(run.first), Ms(run.again), run.again / run.first,
                Ms(run.restart), run.restart / run.first, goal, run.bytesPerThumbnail);
}

void ReportWriting(TReport& report, const char* name, const WritingCost& cost) {
    const Summary on = Summarize(cost.on), off = Summarize(cost.off);
    // Each round's pair is divided before the median is taken: on 10 and 30 with off 10 and 20
    // give 1.0 and 1.5, median 1.25, while the medians 20 and 15 give 1.333.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < cost.on.size() && i < cost.off.size(); ++i)
        ratios.push_back(cost.on[i] / cost.off[i]);
    report.Line("  %-16s on %9.1f  off %9.1f ms (medians)  ratio %.3f (runs' median %.3f)"
                "  goal <= 1.05;  peak memory on %.1f MB, off %.1f MB (%.3f)  goal <= 1.10",
                name, Ms(on.median), Ms(off.median), on.median / off.median,
                Summarize(ratios).median, static_cast<double>(cost.peakOn) / (1024.0 * 1024.0),
                static_cast<double>(cost.peakOff) / (1024.0 * 1024.0),
                static_cast<double>(cost.peakOn) / static_cast<double>(cost.peakOff));
}
