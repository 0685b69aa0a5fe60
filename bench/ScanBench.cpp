// Times the folder listing of the main window against the time the plug-in
// (or the bitmap reader) alone needs for the same files, in one run, and
// reports the ratios, the time per file and the memory the listing keeps.
// Usage: scan_bench DATA-FOLDER PLUGIN [RESULTS-FILE [NOTE...]]
#include "Baselines.h"
#include "BenchMain.h"
#include "BenchData.h"
#include "forms/Application.h"
#include "Report.h"
#include "ScanDriver.h"
#include "StoreListings.h"
#include "Timing.h"
#include <algorithm>
#include <atomic>
#include <commctrl.h>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
// Runs of one commit differ by several per cent on a shared machine; five
// give a median that one slow run does not move.
const int kRepeats = 5;
// The listings by number of hosts, fewer for the time they take.
const int kHostRepeats = 3;
const double kMB = 1024.0 * 1024.0;

// One kind of listing timed over several runs. Entries with the same index in scans and baselines
// belong to the same run; revisits stays empty where the listing is not repeated, as in
// MeasureLarge. A series that was never measured keeps files at 0, which the reports test before
// they divide.
struct Series {
    int files = 0;
    double first = 0;
    std::vector<double> scans;     // listings of files not seen before
    std::vector<double> baselines;
    std::vector<double> revisits;  // the same listing again, its thumbnails kept

    Summary Scan() const { return Summarize(scans); }
    Summary Baseline() const { return Summarize(baselines); }
    Summary Revisit() const { return Summarize(revisits); }
    // The median of each run's listing against the baseline taken beside it:
    // one slow baseline or listing moves it less than the medians' ratio.
    double RunRatio() const {
        // Baselines 10, 20, 30 with listings 12, 20, 33 give ratios 1.2, 1.0, 1.1 and a median of
        // 1.1, where the medians' own ratio would be 20 / 20 = 1.0.
        std::vector<double> ratios;
        for (std::size_t i = 0; i < scans.size() && i < baselines.size(); ++i)
            ratios.push_back(scans[i] / baselines[i]);
        return Summarize(ratios).median;
    }
};

int Processors() {
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    return static_cast<int>(system.dwNumberOfProcessors);
}

// The listing's first thumbnail as the screen shows it: a thread of its own
// reads the screen there every millisecond, whatever the window's thread is
// doing.
class TFirstShown {
public:
    // The thread starts in the initializer list and uses at_, stop_ and shown_ at once, so thread_
    // has to stay the last member: members are initialized in the order of their declaration, not
    // of this list.
    explicit TFirstShown(POINT at) : at_(at), thread_([this] { Watch(); }) {}
    TFirstShown(const TFirstShown&) = delete;
    TFirstShown& operator=(const TFirstShown&) = delete;
    // The flag ends a watch that never saw a thumbnail, and the join keeps Watch from touching
    // members of a dead object.
    ~TFirstShown() {
        stop_ = true;
        thread_.join();
    }
    // Zero means that no thumbnail has been seen yet; otherwise it is the time, on the clock of
    // Now, of the first look that found one.
    double Shown() const { return shown_; }

private:
    void Watch() {
        while (!stop_) {
            // A null window asks for the whole screen, so at_ has to be in screen coordinates, as
            // FirstIcon returns it.
            HDC screen = GetDC(nullptr);
            const COLORREF colour = GetPixel(screen, at_.x, at_.y);
            ReleaseDC(nullptr, screen);
            // The empty folder shown before left the list white there.
            if (colour != RGB(255, 255, 255) && colour != CLR_INVALID) {
                // Stored once, at the first look that finds another colour than white, so it
                // trails the painting by about one sleep and one screen read.
                shown_ = Now();
                return;
            }
            Sleep(1);
        }
    }

    const POINT at_;
    std::atomic<bool> stop_{false};
    std::atomic<double> shown_{0};
    std::thread thread_;
};

// The middle of the first row's icon on the screen.
POINT FirstIcon(HWND list) {
    // The message reads the left field as the part of the item wanted, then overwrites the whole
    // rectangle with that part's bounds in the list's client coordinates.
    RECT icon{LVIR_ICON, 0, 0, 0};
    if (!SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon)))
        throw std::runtime_error("no row shows where the first thumbnail goes");
    POINT middle{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    ClientToScreen(list, &middle);
    return middle;
}

// From the selection of the folder to its first thumbnail on the screen,
// nothing kept: a folder that lists nothing is shown before, so that any
// thumbnail on the screen, even at the first look, is this listing's. Its
// first row comes where the folder's listing before put it.
double FirstShown(TScanDriver& driver, const std::string& empty, const std::string& folder) {
    // Taken while the folder's rows are still listed: once the empty folder is selected there is
    // no row to ask, and FirstIcon would throw.
    const POINT at = FirstIcon(driver.Window().ListView1->Handle());
    driver.Select(empty);
    const double settle = Now();
    // Messages are handled for 0.3 s, so the emptied list gets painted before the watcher starts;
    // a thumbnail still on the screen would end its watch at once. The wait of up to 10 ms keeps
    // the loop from spinning.
    while (Now() - settle < 0.3) {
        Application->ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    driver.Window().Thumbnails.Clear();
    driver.Window().ThumbnailStore.Empty();
    const TFirstShown first(at);
    const double listing = driver.Select(folder);
    // Select returns how long it took, so subtracting that from the present time gives the moment
    // it began: 0.8 returned at 100.8 means 100.0, and a thumbnail seen at 100.05 gives 0.05 s. If
    // none was seen the result is 0.
    const double selected = Now() - listing;
    return first.Shown() > 0 ? first.Shown() - selected : 0;
}

// The seconds of one listing with the kept thumbnails forgotten, in memory
// and on disk; with peak,
// the most memory while it ran goes there too.
double FreshListing(TScanDriver& driver, const std::function<double()>& list,
                    std::size_t* peak = nullptr) {
    // Both are cleared before list is called, and the seconds returned are list's own, so the
    // clearing does not count.
    driver.Window().Thumbnails.Clear();
    driver.Window().ThumbnailStore.Empty();
    if (!peak)
        return list();
    // The sampler lives only around the listing, and without peak no sampling thread runs beside
    // the measured work. The larger value is kept, so one variable can collect the peak of a whole
    // series of calls.
    TPeakMemory sampler;
    const double seconds = list();
    *peak = std::max(*peak, sampler.Stop());
    return seconds;
}

// One warm-up listing by selecting the folder, then the baseline, the listing
// with the kept thumbnails forgotten, and the listing again with them kept,
// taken in turns, so that all see the same caches and machine load. With
// peak, memory is sampled while the listings with nothing kept run.
Series Measure(TScanDriver& driver, const std::string& folder, int files,
               const std::function<double()>& baseline, std::size_t* peak = nullptr,
               int repeats = kRepeats) {
    Series series;
    series.files = files;
    series.first = driver.Select(folder);
    // Checked before the runs, so that a wrong filter entry or an unfinished listing stops the
    // benchmark instead of giving a time for fewer files.
    if (driver.Listed() != files)
        throw std::runtime_error("listed " + std::to_string(driver.Listed()) + " of " +
                                 std::to_string(files) + " files in " + folder);
    for (int i = 0; i < repeats; ++i) {
        series.baselines.push_back(baseline());
        series.scans.push_back(FreshListing(driver, [&] { return driver.Rescan(); }, peak));
        // Has to come straight after the fresh listing, whose thumbnails it finds kept; the next
        // turn forgets them again.
        series.revisits.push_back(driver.Rescan());
    }
    return series;
}

// The two ratios differ in their pairing: the first sets the fastest listing against the fastest
// baseline, whichever runs they came from, the second compares run by run. The goal is only
// printed; nothing here tests the result against it.
void ReportSeries(TReport& report, const char* name, const Series& series, const char* goal) {
    const Summary scan = series.Scan(), baseline = series.Baseline();
    report.Line("%-22s %5d  %9.1f %9.1f  %9.1f %9.1f   %5.2f %5.2f  %s", name, series.files,
                Ms(scan.min), Ms(scan.median), Ms(baseline.min), Ms(baseline.median),
                scan.min / baseline.min, series.RunRatio(), goal);
}

// Each run in the order taken, to see how steady the machine was.
void ReportRuns(TReport& report, const char* name, const Series& series) {
    std::string runs;
    for (std::size_t i = 0; i < series.scans.size(); ++i) {
        char pair[64];
        // A baseline of 0.040 s and a listing of 0.044 s come out as 40/44 (1.10); the ratio is
        // taken from the unrounded seconds.
        std::snprintf(pair, sizeof pair, "  %.0f/%.0f (%.2f)", Ms(series.baselines[i]),
                      Ms(series.scans[i]), series.scans[i] / series.baselines[i]);
        runs += pair;
    }
    report.Line("  %-20s%s", name, runs.c_str());
}

// Readings that ReportMemory sets against the least the process could need. MemoryNow fills
// everything but inFlight, which stays 0 unless Run sets it, as it does for photosFirst once the
// size of the decoded pictures is known.
struct Memory {
    std::size_t before = 0; // the window shown, nothing listed
    std::size_t after = 0;
    std::size_t peak = 0; // the most while listing with no thumbnails kept
    int thumbnails = 0;
    std::size_t imageListBytes = 0;
    // What the hosts' pictures may hold at once: a picture of the mean size
    // for each host.
    std::size_t inFlight = 0;
};

double MB(std::size_t bytes) {
    return static_cast<double>(bytes) / kMB;
}

void ReportMemory(TReport& report, const char* listing, const Memory& memory) {
    // 96 x 96 at 24 bits, rows rounded up to whole DWORDs.
    const int rowBytes = (96 * 3 + 3) / 4 * 4;
    // A row takes 288 bytes and a thumbnail 288 * 96 = 27648, so 10000 thumbnails come to 263.7
    // MB. With 20 MB before and nothing in flight, a peak of 350 MB is printed with the ratio 350
    // / 283.7 = 1.23.
    const double thumbnails = memory.thumbnails * static_cast<double>(rowBytes) * 96;
    const double least = static_cast<double>(memory.before + memory.inFlight) + thumbnails;
    report.Line("  %-24s after %8.1f MB (%.2f)   peak %8.1f MB (%.2f)   thumbnails %d = %.1f MB"
                " (the image list's bitmap %.1f MB)",
                listing, MB(memory.after), static_cast<double>(memory.after) / least,
                MB(memory.peak), static_cast<double>(memory.peak) / least, memory.thumbnails,
                thumbnails / kMB, MB(memory.imageListBytes));
    if (memory.inFlight)
        report.Line("  %-24s pictures in flight: %.1f MB (goal: peak <= 1.30 of the window,"
                    " the thumbnails and these)",
                    "", MB(memory.inFlight));
}

Memory MemoryNow(TScanDriver& driver, std::size_t before, std::size_t peak) {
    Memory memory;
    memory.before = before;
    memory.after = PrivateBytes().bytes;
    // The memory is read again after the sampler has stopped; taking the larger value keeps the
    // peak from falling below after.
    memory.peak = std::max(peak, memory.after);
    // The image list's count is taken as the number of thumbnails, so this has to run while the
    // listing measured is still in the window.
    memory.thumbnails = driver.Window().ImageList1->Count();
    memory.imageListBytes = ImageListBytes(driver.Window().ImageList1->Handle());
    return memory;
}

// Both separators count: C:\a/b.dll gives b.dll. A name without either comes back whole, and a
// path that ends in one gives an empty string.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* StyleName(TViewStyle style) {
    switch (style) {
    case TViewStyle::Icon:
        return "icons";
    case TViewStyle::SmallIcon:
        return "small icons";
    case TViewStyle::List:
        return "list";
    case TViewStyle::Report:
        return "report";
    }
    return "?";
}

// What Run measures is gathered here until the reports print it. Parts that depend on photos or
// cameras keep their defaults when those folders are empty, so a report has to test files,
// thumbnails or revisits before it uses them.
struct Listings {
    Series bitmaps100;
    Series bitmaps1000;
    Series bitmaps10000;
    Series afterLarge; // bitmaps1000 selected right after bitmaps10000
    Series photos;     // under the plug-in's own entry
    Series photosAll;  // under the all-types entry
    Series cameras;    // camera-sized photos, under the plug-in's own entry
    Series camerasOneHost; // the same, one host decoding
    // Under the plug-in's entry with so many hosts decoding at once.
    std::vector<std::pair<int, Series>> byHosts;
    std::vector<double> firstShown; // from the selection to the first thumbnail on the screen
    double oneDecode = 0;           // the median baseline's per photo
    // Set anew by each pass of the baseline, so this is the last pass's count and not a sum over
    // the runs.
    int decoded = 0;
    int camerasDecoded = 0;
    const char* style = "";
    PrivateMemory shown;
    Memory afterBitmaps;
    Memory afterPhotos;
    // The photos listed under the plug-in's entry first of all, before this
    // process has decoded or listed anything else.
    Memory photosFirst;
    std::size_t pictureBytes = 0; // the photos' decoded pictures, in all
    WritingCost writingBitmaps;
    WritingCost writingPhotos;
    RestartRun restartPhotos;
    RestartRun restartPhotos1000;
    RestartRun restartBitmaps;
};

void ReportStore(TReport& report, const Listings& listings) {
    report.Line("the thumbnail store on disk: listings with nothing kept, store on ÷ off:");
    ReportWriting(report, "bitmaps10000", listings.writingBitmaps);
    // MeasureStore returns before its photo parts when there are no photos, so these results would
    // be bare defaults.
    if (listings.photos.files > 0)
        ReportWriting(report, "photos (plug-in)", listings.writingPhotos);
    report.Line("a folder listed with an empty store, listed again in the same run, and by a new"
                " window (as after a restart), ÷ its first listing:");
    if (listings.photos.files > 0) {
        ReportRestart(report, "photos", listings.restartPhotos, "goal <= 0.05");
        ReportRestart(report, "photos x10", listings.restartPhotos1000, "goal <= 0.05");
    }
    ReportRestart(report, "bitmaps10000", listings.restartBitmaps,
                  "goal <= 0.5, again <= 0.3");
}

double PerFile(const Series& series, bool baseline = false) {
    return (baseline ? series.Baseline() : series.Scan()).median / series.files;
}

void ReportListings(TReport& report, const Listings& listings, const std::string& pluginName) {
    const bool photos = listings.photos.files > 0;
    report.Line("%-22s %5s  %19s  %19s   %11s  %s", "listing", "files", "listing min  med",
                "baseline min  med", "ratio min run", "goal");
    if (photos) {
        ReportSeries(report, "photos (plug-in)", listings.photos, "<= 1.10");
        ReportSeries(report, "photos (all types)", listings.photosAll, "<= 1.10");
    }
    if (listings.cameras.files > 0)
        ReportSeries(report, "cameras (plug-in)", listings.cameras, "<= 1.10");
    ReportSeries(report, "bitmaps100", listings.bitmaps100, "");
    ReportSeries(report, "bitmaps1000", listings.bitmaps1000, "");
    ReportSeries(report, "bitmaps10000", listings.bitmaps10000, "");
    ReportSeries(report, "bitmaps1000 after 10000", listings.afterLarge, "");
    report.Line("  each run, baseline/listing (ratio):");
    if (photos) {
        ReportRuns(report, "photos (plug-in)", listings.photos);
        ReportRuns(report, "photos (all types)", listings.photosAll);
    }
    if (listings.cameras.files > 0)
        ReportRuns(report, "cameras (plug-in)", listings.cameras);
    ReportRuns(report, "bitmaps100", listings.bitmaps100);
    ReportRuns(report, "bitmaps1000", listings.bitmaps1000);
    ReportRuns(report, "bitmaps10000", listings.bitmaps10000);
    ReportRuns(report, "1000 after 10000", listings.afterLarge);
    report.Line("  baseline: photos one decode each by %s (IsSupported + GetPreview, or"
                " GetPicture without it) in a loop; bitmaps TBitmap::LoadFromFile in a loop",
                pluginName.c_str());
    report.Line("  ratio: the fastest listing ÷ the fastest baseline; the median of each run's"
                " listing ÷ its baseline");
    if (photos)
        report.Line("  photos decoded by the plug-in: %d of %d", listings.decoded,
                    listings.photos.files);
    if (listings.cameras.files > 0)
        report.Line("  camera photos decoded by the plug-in: %d of %d", listings.camerasDecoded,
                    listings.cameras.files);
    // These are single warm-up listings and enter no median or ratio. Without photos their figure
    // is 0.0.
    report.Line("  first listing (warm-up, tree opened): photos %.1f, bitmaps100 %.1f,"
                " bitmaps1000 %.1f, bitmaps10000 %.1f; the list shows %s",
                Ms(listings.photos.first), Ms(listings.bitmaps100.first),
                Ms(listings.bitmaps1000.first), Ms(listings.bitmaps10000.first), listings.style);

    if (photos) {
        report.Blank();
        report.Line("photos (plug-in) by hosts decoding at once (%d repeats), %d processors:",
                    kHostRepeats, Processors());
        // Each number of hosts has a baseline of its own, taken in turns with its listings, so a
        // change of machine load between two numbers does not distort either ratio.
        for (const auto& hosts : listings.byHosts)
            report.Line("  %d hosts: listing %9.1f ms (median), baseline %9.1f;"
                        " ratio min %5.2f, run %5.2f   goal (all) <= 0.30",
                        hosts.first, Ms(hosts.second.Scan().median),
                        Ms(hosts.second.Baseline().median),
                        hosts.second.Scan().min / hosts.second.Baseline().min,
                        hosts.second.RunRatio());
        // oneDecode is the median baseline pass divided by the number of photos. With a decode of
        // 40 ms, a first thumbnail after 50 ms gives 1.25, inside the goal of 1.3.
        const Summary shown = Summarize(listings.firstShown);
        report.Line("  selection to the first thumbnail on the screen: min %.1f, median %.1f ms;"
                    " ÷ one decode (%.1f ms) %.2f, %.2f   goal <= 1.3",
                    Ms(shown.min), Ms(shown.median), Ms(listings.oneDecode),
                    shown.min / listings.oneDecode, shown.median / listings.oneDecode);
    }

    report.Blank();
    report.Line("time per file (median)     listing   baseline");
    const struct {
        const char* name;
        const Series& series;
    } rows[] = {{"bitmaps100", listings.bitmaps100},
                {"bitmaps1000", listings.bitmaps1000},
                {"bitmaps10000", listings.bitmaps10000},
                {"bitmaps1000 after 10000", listings.afterLarge},
                {"photos (plug-in)", listings.photos},
                {"photos (all types)", listings.photosAll},
                {"cameras (plug-in)", listings.cameras}};
    // Leaving out series without files also keeps PerFile from dividing by 0.
    for (const auto& row : rows)
        if (row.series.files > 0)
            report.Line("  %-24s%8.3f   %8.3f", row.name, Ms(PerFile(row.series)),
                        Ms(PerFile(row.series, true)));
    const Series& small = listings.bitmaps100;
    // A cost per file that does not depend on the folder's size gives 1.00; 2.2 ms a file among
    // 10000 against 2.0 among 100 gives 1.10. The baseline's ratio beside it shows how much of a
    // rise comes from loading the files alone.
    report.Line("  10000 / 100               %8.2f   %8.2f   goal <= 1.10",
                PerFile(listings.bitmaps10000) / PerFile(small),
                PerFile(listings.bitmaps10000, true) / PerFile(small, true));
    // Both sides list the same 1000 files and differ in what the window showed before. A value
    // well above 1 means that the 10000 earlier rows cost the next listing time.
    report.Line("  1000 after 10000 / 1000 after 1000  %5.2f              goal ~1.0",
                PerFile(listings.afterLarge) / PerFile(listings.bitmaps1000));

    report.Blank();
    report.Line("re-visit: the folder listed again, its thumbnails kept (median), ÷ its listing");
    const struct {
        const char* name;
        const Series& series;
        const char* goal;
    } revisits[] = {{"photos (plug-in)", listings.photos, "goal <= 0.05"},
                    {"photos (all types)", listings.photosAll, "goal <= 0.05"},
                    {"bitmaps100", listings.bitmaps100, ""},
                    {"bitmaps1000", listings.bitmaps1000, ""}};
    // Without photos their series hold no revisits, and there is no median to print or divide by.
    for (const auto& row : revisits)
        if (!row.series.revisits.empty())
            report.Line("  %-24s%9.1f ms of %9.1f   %5.3f   %s", row.name,
                        Ms(row.series.Revisit().median), Ms(row.series.Scan().median),
                        row.series.Revisit().median / row.series.Scan().median, row.goal);

    report.Blank();
    report.Line("memory (private bytes: %s; peak: the most while the listings with no thumbnails"
                " kept ran); in brackets ÷ (empty window + thumbnails), goal <= 1.30",
                listings.shown.counter);
    report.Line("  window shown, nothing listed %8.1f MB", MB(listings.shown.bytes));
    ReportMemory(report, "10000 bitmaps", listings.afterBitmaps);
    if (photos)
        ReportMemory(report, "the photos (all types)", listings.afterPhotos);
    // The count is above 0 only after MeasurePhotosFirst has run and listed something.
    if (listings.photosFirst.thumbnails > 0)
        ReportMemory(report, "the photos, listed first", listings.photosFirst);
}

// The figures in pieces are totals over all its pictures, so each is divided by n on the way out.
// The share in the first line comes from photos instead: fastest runs of 40 s for the baseline and
// 50 s for the listing give 1 - 40 / 50 = 20 %.
void ReportPieces(TReport& report, const Series& photos, const PieceTimes& pieces) {
    const Summary scan = photos.Scan(), baseline = photos.Baseline();
    // The fastest runs: what the machine's other work added is least there.
    report.Line("photos: share of listing time beyond one decode %.1f %%"
                " (1 - baseline / listing, fastest runs), %.2f ms per file",
                100 * (1 - baseline.min / scan.min), Ms((scan.min - baseline.min) / photos.files));
    // At least 1, so that a run without decoded pictures does not divide by 0.
    const double n = pieces.pictures ? pieces.pictures : 1;
    report.Line("pieces of a photo's listing in bare loops on the same decoded pictures"
                " (%d pictures, %.1f MP on average), ms per file:",
                pieces.pictures, pieces.megapixels / n);
    // The first row is a difference: the calls through the host less the same calls in this
    // process, say 34 - 30 = 4 ms. It can come out below 0 when the two are nearly equal.
    const struct {
        const char* name;
        double seconds;
    } rows[] = {
        {"the plug-in host: its copy of the rows, round trips", pieces.hosted - pieces.inProcess},
        {"thumbnail drawn from the rows (reduced, halftoned)", pieces.direct},
        {"ImageList_Add", pieces.imageListAdd},
        {"SHGetFileInfo type name", pieces.typeName},
        {"list item: making its five texts", pieces.item.texts},
        {"list item: inserting it (LVM_INSERTITEM)", pieces.item.insert},
        {"list item: SetCaption", pieces.item.caption},
        {"list item: five AddSubItem", pieces.item.subItems},
        {"list item: SetImageIndex", pieces.item.imageIndex},
        {"the row shown (EndUpdate, BeginUpdate)", pieces.shown},
        {"ProcessMessages (paints it)", pieces.messages},
    };
    // Only the table's rows enter the sum. The decode itself and the drawing printed further down
    // for comparison stay out, so the sum can be set beside the time per file beyond one decode in
    // the first line.
    double sum = 0;
    for (const auto& row : rows) {
        report.Line("  %-54s %8.3f", row.name, Ms(row.seconds / n));
        sum += row.seconds;
    }
    report.Line("  %-54s %8.3f", "sum", Ms(sum / n));
    report.Line("  the plug-in's three calls in this process %.1f ms, through the host %.1f ms",
                Ms(pieces.inProcess / n), Ms(pieces.hosted / n));
    report.Line("  for comparison, the thumbnail from a copy in a bitmap, as drawn before:");
    report.Line("  %-54s %8.3f", "fresh bitmap: Assign, SetSize, CreateDIBSection",
                Ms(pieces.section / n));
    report.Line("  %-54s %8.3f", "SetDIBits into it (first touch of its pages)",
                Ms(pieces.setDIBits / n));
    report.Line("  %-54s %8.3f", "SetDIBits again into the same section",
                Ms(pieces.setDIBitsAgain / n));
    report.Line("  %-54s %8.3f", "thumbnail, HALFTONE StretchBlt from the bitmap",
                Ms(pieces.halftone / n));
    report.Line("  %-54s %8.3f", "thumbnail, COLORONCOLOR StretchBlt", Ms(pieces.colorOnColor / n));
}

void ReportQuality(TReport& report, TMainWindow& window, const std::string& plugin,
                   const std::vector<std::string>& photos,
                   const std::vector<std::string>& cameras) {
    report.Line("thumbnails from previews against thumbnails from whole pictures: mean absolute"
                " difference of a channel, of 255 (goal <= 2)");
    // Pointers keep the file lists from being copied into the pairs. A set without files is
    // skipped before ComparePreviews is called.
    for (const auto& [name, files] : {std::pair{"photos", &photos}, {"cameras", &cameras}}) {
        if (files->empty())
            continue;
        const PreviewDifference difference = ComparePreviews(window, plugin, *files);
        report.Line("  %-10s %3d pictures: mean %.2f, largest %.2f (%s)", name,
                    difference.pictures, difference.mean, difference.largest,
                    difference.worst.c_str());
        report.Line("  %-10s from the whole picture box-filtered: the whole's thumbnail %.2f,"
                    " the preview's %.2f (means)",
                    "", difference.wholeFromBox, difference.previewFromBox);
        report.Line("  %-10s drawing a thumbnail, ms a picture: the whole picture %.3f (halftoned"
                    " straight %.3f), the preview %.3f (%.3f)",
                    "", Ms(difference.wholeDrawn), Ms(difference.wholeHalftoned),
                    Ms(difference.previewDrawn), Ms(difference.previewHalftoned));
    }
}

void ReportGrowth(TReport& report, TMainWindow& window) {
    const int count = 1000;
    // The same number of items is added twice, with the list drawing and with drawing held back by
    // BeginUpdate, so the difference between the columns is the cost of drawing.
    const Growth drawn = ListGrowth(window, count, false);
    const Growth quiet = ListGrowth(window, count, true);
    report.Line("adding %d items to the window's lists, no files read, ms per item:", count);
    report.Line("  %-32s %19s  %19s", "", "list drawing", "not (BeginUpdate)");
    report.Line("  %-32s %9s %9s  %9s %9s", "", "first 100", "all", "first 100", "all");
    // A pointer to member picks one field of AddTimes, so a single lambda prints that field from
    // all four places. Totals become time per item: 0.005 s over the first 100 is 0.05 ms, 0.1 s
    // over all 1000 is 0.1 ms. A cost that grows with the list shows as the second figure rising
    // above the first.
    auto row = [&](const char* name, double AddTimes::*piece) {
        report.Line("  %-32s %9.3f %9.3f  %9.3f %9.3f", name, Ms(drawn.first100.*piece / 100),
                    Ms(drawn.all.*piece / count), Ms(quiet.first100.*piece / 100),
                    Ms(quiet.all.*piece / count));
    };
    auto itemRow = [&](const char* name, double ItemTimes::*piece) {
        report.Line("  %-32s %9.3f %9.3f  %9.3f %9.3f", name, Ms(drawn.first100.item.*piece / 100),
                    Ms(drawn.all.item.*piece / count), Ms(quiet.first100.item.*piece / 100),
                    Ms(quiet.all.item.*piece / count));
    };
    row("ImageList_Add", &AddTimes::imageList);
    itemRow("list item: making its texts", &ItemTimes::texts);
    itemRow("list item: LVM_INSERTITEM", &ItemTimes::insert);
    itemRow("list item: SetCaption", &ItemTimes::caption);
    itemRow("list item: five AddSubItem", &ItemTimes::subItems);
    itemRow("list item: SetImageIndex", &ItemTimes::imageIndex);
    row("one TListItem::Index", &AddTimes::lookup);
    row("ProcessMessages", &AddTimes::messages);
    report.Line("  drawing turned back on and the list painted once, at 100 items: %.1f ms,"
                " at %d: %.1f ms",
                Ms(quiet.redrawOn100), count, Ms(quiet.redrawOn));
    const BareRows bare = BareListRows(window.ImageList1->Handle(), count);
    const ItemTimes& ours = quiet.all.item;
    // Making the texts is work done before the list is touched, so it is taken out before the
    // comparison with the bare rows.
    const double oursRows = ours.Total() - ours.texts;
    report.Line("  rows, not drawing: ours %.4f ms (insert %.4f, texts %.4f), a bare list view"
                " %.4f ms (insert %.4f, texts %.4f): ratio %.2f   goal <= 1.20",
                Ms(oursRows / count), Ms((ours.insert + ours.caption + ours.imageIndex) / count),
                Ms(ours.subItems / count), Ms(bare.Total() / count), Ms(bare.insert / count),
                Ms(bare.texts / count), oursRows / bare.Total());
    const int removed = 10000;
    const RowRemovals removals = RemoveEveryOtherRow(window, removed);
    report.Line("  removing %d of %d rows: ours %.1f ms, a bare list view made and filled as"
                " ours %.1f ms: ratio %.2f   goal <= 1.50",
                removed / 2, removed, Ms(removals.ours), Ms(removals.bare),
                removals.ours / removals.bare);
    // A smaller step makes an image list enlarge its bitmaps more often; the last step, as large
    // as count, is the other end of that scale.
    for (int grow : {16, 64, 256, count}) {
        const ImageListGrowth list = ImageListAdds(count, grow);
        report.Line("  ImageList_Add, fresh list growing by %4d  %9.3f %9.3f", grow,
                    Ms(list.first100 / 100), Ms(list.all / count));
    }
}

// The large folder and the middle one selected in turns, so that each listing
// of one follows a listing of the other; memory sampled while the large one lists.
void MeasureLarge(TScanDriver& driver, const std::string& large, const std::string& middle,
                  const std::vector<std::string>& largeFiles,
                  const std::vector<std::string>& middleFiles, Listings& listings) {
    Series& series = listings.bitmaps10000;
    Series& after = listings.afterLarge;
    series.files = static_cast<int>(largeFiles.size());
    after.files = static_cast<int>(middleFiles.size());
    // The warm-up leaves the large folder shown, so the first listing of the middle one below also
    // follows the large one.
    series.first = driver.Select(large);
    std::size_t peak = 0;
    for (int i = 0; i < kRepeats; ++i) {
        // Each baseline runs right before its own listing and lands at the same index, which
        // RunRatio relies on. The order middle, then large, also leaves the large folder shown at
        // the end, for the count and the memory reading after the loop.
        after.baselines.push_back(LoadBitmaps(middleFiles));
        after.scans.push_back(FreshListing(driver, [&] { return driver.Select(middle); }));
        series.baselines.push_back(LoadBitmaps(largeFiles));
        series.scans.push_back(FreshListing(driver, [&] { return driver.Select(large); }, &peak));
    }
    if (driver.Listed() != series.files)
        throw std::runtime_error("listed " + std::to_string(driver.Listed()) + " of " +
                                 std::to_string(series.files) + " files in " + large);
    // Needs the large folder still listed, as the number of thumbnails and the bitmap bytes are
    // read from the window's image list.
    listings.afterBitmaps = MemoryNow(driver, listings.shown.bytes, peak);
}

// Writing cost against the store turned off, on the large bitmap folder and
// the photos; then each listed after a restart, the photos also ten times over.
void MeasureStore(TScanDriver& driver, const std::string& start, const std::string& bitmaps,
                  const std::vector<std::string>& bitmapFiles, const std::string& photosFolder,
                  const std::vector<std::string>& photos, const std::string& pluginName,
                  Listings& listings) {
    const int writingRuns = 5;
    // MeasureWriting is given no folder, so the entry and the folder are chosen on the driver
    // beforehand.
    driver.ChooseEntry("");
    driver.Select(bitmaps);
    listings.writingBitmaps = MeasureWriting(driver, writingRuns);
    listings.restartBitmaps =
        MeasureRestart(start, "", bitmaps, static_cast<int>(bitmapFiles.size()));
    if (photos.empty())
        return;
    driver.ChooseEntry(pluginName);
    driver.Select(photosFolder);
    listings.writingPhotos = MeasureWriting(driver, writingRuns);
    listings.restartPhotos =
        MeasureRestart(start, pluginName, photosFolder, static_cast<int>(photos.size()));
    // The copies go into a folder beside the photos and not among them, so a later run does not
    // find more photos than this one.
    const std::string copies = photosFolder + "-x10";
    const std::vector<std::string> copied = MakeLinkedCopies(photos, copies, 10);
    listings.restartPhotos1000 =
        MeasureRestart(start, pluginName, copies, static_cast<int>(copied.size()));
}

// The files copied into the empty folder shown, by another thread as by
// another program; the seconds from the copy's start until the list shows
// them all, and the copy's own seconds.
struct Burst {
    double followed = 0;
    double copied = 0;
};

Burst FollowBurst(TScanDriver& driver, const std::string& folder,
                  const std::vector<std::string>& files) {
    // Files from the turn before are removed first, or the list could be complete before the copy
    // began.
    for (const std::string& file : ListFiles(folder, "*"))
        DeleteFileA(file.c_str());
    driver.Select(folder);
    driver.Rescan();
    driver.Window().Thumbnails.Clear();
    Burst burst;
    const double start = Now();
    // The copy needs a thread of its own because this one has to go on handling messages while the
    // files arrive. burst.copied is written over there and may be read only after the join.
    std::thread copy([&] {
        for (const std::string& file : files)
            CopyFileA(file.c_str(), JoinPath(folder, FileName(file)).c_str(), FALSE);
        burst.copied = Now() - start;
    });
    const int wanted = static_cast<int>(files.size());
    // Ends after 120 s at the latest, so a file that never shows up becomes the error below
    // instead of an endless wait. Waits of at most 5 ms keep the delay in noticing the last file
    // small.
    while (driver.Listed() < wanted && Now() - start < 120) {
        Application->ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    burst.followed = Now() - start;
    // Has to come before the throw and the return: a std::thread destroyed while still joinable
    // ends the process.
    copy.join();
    if (driver.Listed() != wanted)
        throw std::runtime_error("followed " + std::to_string(driver.Listed()) + " of " +
                                 std::to_string(wanted) + " files copied into " + folder);
    return burst;
}

// Against the copy alone followed by a listing of the same files.
void ReportBurst(TReport& report, TScanDriver& driver, const std::string& folder,
                 const std::vector<std::string>& files, const Series& listing) {
    std::vector<double> ratios, followed, copied;
    for (int i = 0; i < kRepeats; ++i) {
        const Burst burst = FollowBurst(driver, folder, files);
        followed.push_back(burst.followed);
        copied.push_back(burst.copied);
        // With 2.0 s followed, a copy of 0.5 s and a listing of 1.7 s the ratio is 2.0 / 2.2 =
        // 0.91, so following the files beat listing them afterwards. The copy's time is this
        // turn's own, the listing's the median of the earlier series.
        ratios.push_back(burst.followed / (burst.copied + listing.Scan().median));
    }
    report.Line("%d bitmaps copied into the folder shown, followed: %.1f ms (median; the copy"
                " alone %.1f ms) / (the copy + a listing of them, %.1f ms): %.2f   goal <= 1.00",
                static_cast<int>(files.size()), Ms(Summarize(followed).median),
                Ms(Summarize(copied).median), Ms(listing.Scan().median),
                Summarize(ratios).median);
}

// Memory of a listing of the photos before anything else: the baselines,
// which decode in this process, and the large listings would leave theirs.
void MeasurePhotosFirst(TScanDriver& driver, const std::string& photosFolder,
                        const std::string& pluginName, Listings& listings) {
    if (!driver.ChooseEntry(pluginName))
        throw std::runtime_error("no filter entry for " + pluginName);
    // This selection is the warm-up; only the fresh listing after it is sampled.
    driver.Select(photosFolder);
    std::size_t peak = 0;
    FreshListing(driver, [&] { return driver.Rescan(); }, &peak);
    // inFlight stays 0 here, as the size of the pictures is not known before Run has had the
    // plug-in decode them.
    listings.photosFirst = MemoryNow(driver, listings.shown.bytes, peak);
}

// The order matters: the folders, the plug-in's copy and the store are set up before the driver
// exists, the window's memory is read before the first listing, and the photos are listed before
// anything is decoded in this process. Errors are thrown up to BenchMain, which prints them and
// returns 1.
int Run(const std::string& data, const std::string& plugin, const std::string& results,
        const std::vector<std::string>& notes) {
    TReport report;
    report.Line("Tessaline folder listing benchmark: times in ms, min and median of %d listings"
                " after one warm-up",
                kRepeats);
    for (const std::string& note : notes)
        report.Line("%s", note.c_str());

    const std::string bitmaps100 = JoinPath(data, "bitmaps100");
    const std::string bitmaps1000 = JoinPath(data, "bitmaps1000");
    const std::string bitmaps10000 = JoinPath(data, "bitmaps10000");
    const std::string photosFolder = JoinPath(data, "photos");
    // Written only when the names in a folder are not the expected ones, so later runs start
    // faster. The data folder itself has to exist, as CreateDirectoryA makes just the last level
    // of a path.
    MakeBitmapFolder(bitmaps10000, 10000);
    MakeBitmapFolder(bitmaps1000, 1000);
    MakeBitmapFolder(bitmaps100, 100);
    // Empty until the listing that follows it.
    const std::string burst = JoinPath(data, "burst");
    CreateDirectoryA(burst.c_str(), nullptr);
    const std::vector<std::string> small = ListFiles(bitmaps100, "*");
    const std::vector<std::string> middle = ListFiles(bitmaps1000, "*");
    const std::vector<std::string> large = ListFiles(bitmaps10000, "*");
    const std::vector<std::string> photos = ListFiles(photosFolder, "*");
    const std::string camerasFolder = JoinPath(data, "cameras");
    const std::vector<std::string> cameras = ListFiles(camerasFolder, "*");

    // The plug-in's copy and the thumbnail store live here, and both the driver and MeasureRestart
    // are given this folder. From the second run on it exists already and is used again.
    const std::string start = JoinPath(data, "start");
    CreateDirectoryA(start.c_str(), nullptr);
    // The thumbnails' store is made by the build measured, not left by an earlier one.
    for (const char* suffix : {"", "-wal", "-shm"})
        DeleteFileA((JoinPath(start, "thumbnails\\Thumbnails.db") + suffix).c_str());
    const std::string pluginName = FileName(plugin);
    const std::string pluginCopy = JoinPath(start, pluginName);
    // FALSE lets the copy replace one left by an earlier run, so the plug-in named on the command
    // line is the one measured.
    if (!CopyFileA(plugin.c_str(), pluginCopy.c_str(), FALSE))
        throw std::runtime_error("cannot copy " + plugin + " to " + start);

    TScanDriver driver(start);
    Listings listings;
    // Read before the first listing, as this is the base to which ReportMemory adds the
    // thumbnails.
    listings.shown = PrivateBytes();
    if (!photos.empty())
        MeasurePhotosFirst(driver, photosFolder, pluginName, listings);
    // An empty name stands for the bitmap entry. It is chosen here because MeasurePhotosFirst may
    // have left the plug-in's entry selected.
    if (!driver.ChooseEntry(""))
        throw std::runtime_error("no *.BMP entry in the filter list");
    listings.bitmaps100 = Measure(driver, bitmaps100, static_cast<int>(small.size()),
                                  [&] { return LoadBitmaps(small); });
    listings.bitmaps1000 = Measure(driver, bitmaps1000, static_cast<int>(middle.size()),
                                   [&] { return LoadBitmaps(middle); });
    MeasureLarge(driver, bitmaps10000, bitmaps1000, large, middle, listings);
    listings.style = StyleName(driver.Window().ListView1->ViewStyle());
    if (!photos.empty()) {
        if (!driver.ChooseEntry(pluginName))
            throw std::runtime_error("no filter entry for " + pluginName);
        // Serves as the baseline and also notes how many photos were decoded and how many bytes
        // their pictures take, which the calculation of inFlight needs after the first series.
        const auto decode = [&] {
            const PluginPass pass = DecodeAll(pluginCopy, photos);
            listings.decoded = pass.decoded;
            listings.pictureBytes = pass.pictureBytes;
            return pass.seconds;
        };
        const int files = static_cast<int>(photos.size());
        listings.photos = Measure(driver, photosFolder, files, decode);
        listings.oneDecode = listings.photos.Baseline().median / files;
        // As many pictures as there are hosts, each of the mean size: 360,000,000 bytes from 10
        // photos with 4 hosts give 144,000,000. Without a decoded photo inFlight stays 0 and
        // nothing is divided by 0.
        if (listings.decoded > 0)
            listings.photosFirst.inFlight = static_cast<std::size_t>(
                driver.Window().ReadAheadHosts) * (listings.pictureBytes / listings.decoded);
        // Remembered because the loop changes the window's setting; it is put back before the runs
        // to the first thumbnail, which use the full number.
        const int all = driver.Window().ReadAheadHosts;
        for (int hosts : {1, 2, 4, all}) {
            driver.Window().ReadAheadHosts = hosts;
            listings.byHosts.emplace_back(
                hosts, Measure(driver, photosFolder, files, decode, nullptr, kHostRepeats));
        }
        driver.Window().ReadAheadHosts = all;
        // start serves as the folder that lists nothing. The photos are still listed from the loop
        // above, and FirstIcon needs one of their rows to find its point.
        for (int i = 0; i < kHostRepeats; ++i)
            listings.firstShown.push_back(FirstShown(driver, start, photosFolder));
        driver.ChooseAllTypes();
        // The baseline decodes in this process, the listing in the plug-in
        // host: the peak is the listings' alone.
        std::size_t peak = 0;
        listings.photosAll = Measure(driver, photosFolder, files, decode, &peak);
        listings.afterPhotos = MemoryNow(driver, listings.shown.bytes, peak);
    }
    if (!cameras.empty()) {
        // The photo part ends under the all-types entry, and without photos the bitmap entry is
        // still chosen, so the plug-in's has to be selected here in either case.
        if (!driver.ChooseEntry(pluginName))
            throw std::runtime_error("no filter entry for " + pluginName);
        const auto decode = [&] {
            const PluginPass pass = DecodeAll(pluginCopy, cameras);
            listings.camerasDecoded = pass.decoded;
            return pass.seconds;
        };
        const int files = static_cast<int>(cameras.size());
        listings.cameras = Measure(driver, camerasFolder, files, decode);
        const int all = driver.Window().ReadAheadHosts;
        // One host gives the time per file without decoding side by side, for a line at the end of
        // the report; the former number is put back afterwards.
        driver.Window().ReadAheadHosts = 1;
        listings.camerasOneHost =
            Measure(driver, camerasFolder, files, decode, nullptr, kHostRepeats);
        driver.Window().ReadAheadHosts = all;
    }
    MeasureStore(driver, start, bitmaps10000, large, photosFolder, photos, pluginName, listings);
    report.Blank();
    ReportListings(report, listings, pluginName);
    report.Blank();
    ReportStore(report, listings);
    if (!photos.empty()) {
        report.Blank();
        ReportPieces(report, listings.photos, TimePieces(driver.Window(), pluginCopy, photos));
    } else {
        report.Line("no photos in %s: only bitmaps listed", photosFolder.c_str());
    }
    report.Blank();
    ReportQuality(report, driver.Window(), pluginCopy, photos, cameras);
    report.Blank();
    // MeasureStore leaves the plug-in's entry chosen when there are photos, while the files that
    // ReportBurst copies are bitmaps.
    if (!driver.ChooseEntry(""))
        throw std::runtime_error("no *.BMP entry in the filter list");
    // The files copied are those of bitmaps1000, so the listing they are compared with has to be
    // that folder's series.
    ReportBurst(report, driver, burst, middle, listings.bitmaps1000);
    report.Blank();
    ReportGrowth(report, driver.Window());
    // For the script, which sets the tools a user would pick instead beside them.
    report.Blank();
    // From here on a line is a fixed key, a space and one number. The script finds the figures by
    // these keys, so a change to a key or its form has to be made there too.
    if (!photos.empty())
        report.Line("photos-ms-per-file %.3f", Ms(PerFile(listings.photos)));
    if (!cameras.empty())
        report.Line("cameras-ms-per-file %.3f", Ms(PerFile(listings.cameras)));
    // byHosts is empty without photos, so no line is printed then.
    for (const auto& hosts : listings.byHosts)
        if (hosts.first == 1)
            report.Line("photos-one-host-ms-per-file %.3f", Ms(PerFile(hosts.second)));
    if (!cameras.empty())
        report.Line("cameras-one-host-ms-per-file %.3f", Ms(PerFile(listings.camerasOneHost)));
    // Comes last, so anything thrown above leaves an existing results file as it was. With no file
    // named on the command line the path is empty and Save returns at once.
    report.Save(results);
    return 0;
}
} // namespace

// BenchMain takes the text before the first space, scan_bench, as the name that heads an error
// message. The exit code is 2 for too few arguments, 1 for an exception and otherwise the 0 that
// Run returns.
int main(int argc, char** argv) {
    return BenchMain(argc, argv, "scan_bench DATA-FOLDER PLUGIN [RESULTS-FILE [NOTE...]]", Run);
}
