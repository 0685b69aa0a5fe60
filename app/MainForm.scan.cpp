// The folder scan: listing a folder's pictures with their thumbnails and texts.
#include "MainForm.h"
#include "BitmapReadAhead.h"
#include "classes/MutedEvent.h"
#include "classes/ScopeExit.h"
#include "controls/UpdateBatch.h"
#include "FilterEntry.h"
#include "FolderFiles.h"
#include "forms/Application.h"
#include "graphics/Bitmap.h"
#include "Shell.h"
#include "sysutils/Exceptions.h"
#include "sysutils/FileSearch.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <tuple>

namespace {
// Files in a row on which a plug-in faults before the listing stops asking it.
const int FaultsBeforeGivingUp = 3;
// Bitmap files listed ahead of the one being added, read meanwhile.
const std::size_t BitmapsAhead = 8;
// Plug-in files read ahead of the one being added for each host, once the
// first row is there: a host that has read its file goes on to the next while
// a slower file holds the row up; only the thumbnails wait, each in a cell of
// its own. Before it, one each, as more work beside the first file delays it.
const std::size_t FilesAheadPerHost = 3;

// A listing's count of the files in a row on which its plug-in faulted, and
// of those it passed over once it gave the plug-in up.
class TPluginFaults {
public:
    bool GivenUp() const { return inRow_ >= FaultsBeforeGivingUp; }
    void Count(bool failed) { inRow_ = failed ? inRow_ + 1 : 0; }
    void Pass() { ++notAsked_; }
    int NotAsked() const { return notAsked_; }

private:
    int inRow_ = 0;
    int notAsked_ = 0;
};

// Showing the rows added costs Wine's list view some 14 ms however few they
// are (its scroll bars), and painting them some more. New rows are held back
// and shown a few times a second, which takes no more than a twentieth of the
// listing; between the times the list paints as usual, so that it follows the
// user's scrolling while a slow file is read. The emptied list is shown while
// the first file is read, and the first row at once.
class TRowsShown {
public:
    explicit TRowsShown(TUpdateBatch& batch) : batch_(batch), last_(Clock::now()) {}

    // Before a row is added: the list stops painting until the rows are shown.
    void Adding() {
        batch_.Hold();
        rowsHeld_ = true;
    }
    // Shows the rows held back when they are due; asked after each row and
    // while a file is read.
    void Tick() {
        const Clock::time_point start = Clock::now();
        if (!batch_.Held() || start - last_ < wait_)
            return;
        batch_.Show();
        last_ = Clock::now();
        // Showing the emptied list does not hold back the first row.
        if (rowsHeld_)
            wait_ = std::max<Clock::duration>(LeastWait, (last_ - start) * CostShare);
        rowsHeld_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds LeastWait{200};
    static constexpr int CostShare = 20;

    TUpdateBatch& batch_;
    Clock::time_point last_;
    Clock::duration wait_{}; // the first row is shown at once
    bool rowsHeld_ = false;
};

// Messages run between rows a hundred times a second, not after every row:
// a look at an empty queue costs Wine some 0.07 ms, about what adding a row
// whose thumbnail was kept costs.
class TMessagesBetweenRows {
public:
    void Run() {
        if (Clock::now() - last_ < Interval)
            return;
        Application->ProcessMessages();
        last_ = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Interval{10};
    Clock::time_point last_{};
};

// The shell's type names of the files one listing shows. The shell names a
// file's type by its extension, so it is asked once for each, and only for
// files that are listed.
class TTypeNames {
public:
    const std::string& Of(const TFolderFiles& files, const std::wstring& path) {
        const std::wstring extension = EntryExtension(path);
        auto known = names_.find(extension);
        if (known != names_.end())
            return known->second;
        return names_[extension] = WideToText(files.TypeName());
    }

private:
    std::map<std::wstring, std::string> names_;
};

const char* const PluginNotLoaded = "プラグインを読み込めません";

// A plug-in that did not load is tried afresh for each file, as one that
// faulted is; whether it is loaded now.
bool LoadedAfresh(TSpi& spi, const std::string& plugin) {
    if (!spi.PluginLoaded())
        spi.LoadSpi(plugin);
    return spi.PluginLoaded();
}
} // namespace

namespace {
// What a thumbnail shows for a file whose picture could not be read; its
// text in the window's font, which fits the cell.
void DrawUnreadable(TBitmap& cell, HFONT font) {
    HDC dc = cell.Canvas().Handle();
    const int w = cell.Width(), h = cell.Height();
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 40, 40));
    HGDIOBJ previousPen = SelectObject(dc, pen);
    const int inset = w / 3;
    MoveToEx(dc, inset, inset - 8, nullptr);
    LineTo(dc, w - inset, h - inset - 8);
    MoveToEx(dc, w - inset, inset - 8, nullptr);
    LineTo(dc, inset, h - inset - 8);
    SelectObject(dc, previousPen);
    DeleteObject(pen);
    RECT caption{0, h - inset, w, h - 4};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(120, 0, 0));
    HGDIOBJ previousFont = SelectObject(dc, font);
    DrawTextW(dc, TextToWide("読み込めません").c_str(), -1, &caption,
              DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previousFont);
}
} // namespace

bool TMainWindow::LoadPicture(TSpi* spi, TBitmap* bitmap, TSpi::PictureInfo* info,
                              const std::wstring& path, const std::string& entryText) {
    TPictureReader picture(*bitmap, TPictureReader::TUse::Bitmap);
    return picture.Load(*spi, *info, path, entryText == BitmapEntry);
}

void TMainWindow::FolderTree1Changing(TObject*, TTreeNode*, bool& allowChange) {
    allowChange = !ReadInProgress();
}

void TMainWindow::FolderTree1Change(TObject*, TTreeNode*) {
    if (ReadInProgress())
        return;
    Reading = true;
    DriveComboEx1->SetEnabled(false);
    sbRead->SetDown(true);
    // A new list is in listing order; the menu keeps the key it shows.
    for (TSpeedButton* key : {sbSortByName, sbSortByType, sbSortBySize, sbSortByDate})
        key->SetDown(false);
    ClearList(ExpectedThumbnails(SelectedEntries()));
    TUnreadable unreadable;
    {
        const TScopeExit endScan([this] { EndScan(); });
        ScanSelectedEntries(unreadable);
    }
    ReportUnreadable(FolderTree1->GetFolderPath(), unreadable.Files, unreadable.Plugins);
    ReportThumbnailStore();
}

// One box names the folder once, then each file with a short reason, then
// the plug-ins that a listing gave up.
void TMainWindow::ReportUnreadable(const std::wstring& folder,
                                   const std::vector<std::wstring>& unreadable,
                                   const std::vector<std::wstring>& plugins) {
    ReportFiles("次のファイルは画像として読み込めませんでした。", folder, unreadable, plugins);
}

void TMainWindow::ReportFiles(const std::string& heading, const std::wstring& folder,
                              const std::vector<std::wstring>& unreadable,
                              const std::vector<std::wstring>& plugins) {
    if (unreadable.empty() && plugins.empty())
        return;
    std::wstring text = TextToWide(heading + "\nフォルダー: ") + folder + L"\n";
    const size_t shown = std::min<size_t>(unreadable.size(), 20);
    for (size_t i = 0; i < shown; ++i)
        text += L"\n" + unreadable[i];
    if (unreadable.size() > shown)
        text += TextToWide("\nほか " + IntToStr(static_cast<long long>(unreadable.size() - shown)) +
                           " 件");
    for (const std::wstring& plugin : plugins)
        text += L"\n\n" + plugin;
    Application->MessageBox(text, Application->Title(), MB_OK | MB_ICONERROR);
}

void TMainWindow::ScanSelectedEntries(TUnreadable& unreadable) {
    const std::vector<int> entries = SelectedEntries();
    Thumbnails.BeginListing();
    const TScopeExit ended([this] { Thumbnails.EndListing(); });
    for (int entry : entries) {
        if (CancelRequested)
            break;
        const std::string plugin = (*static_cast<TStringList*>(ComboBox1->Objects(entry)))[0];
        // Adding items must not reach the status bar.
        const TMutedEvent quiet(ListView1->OnChange);
        ScanFolder(ComboBox1->Items(entry), plugin, unreadable);
    }
}

std::vector<int> TMainWindow::SelectedEntries() {
    const int count = ComboBox1->Count();
    const int selected = ComboBox1->ItemIndex();
    std::vector<int> entries;
    if (selected >= 0 && selected < count && IsAllTypesEntry(selected)) {
        for (int entry = 0; entry < count; ++entry)
            if (!IsAllTypesEntry(entry))
                entries.push_back(entry);
    } else if (selected >= 0 && selected < count) {
        entries.push_back(selected);
    }
    return entries;
}

// The files the folder's directory shows under these entries: the thumbnails'
// room is made once for them, as growing it as they come copies all those before.
int TMainWindow::ExpectedThumbnails(const std::vector<int>& entries) {
    const std::wstring prefix = FolderPrefix();
    if (prefix.empty() || entries.empty())
        return 0;
    std::vector<TEntryMasks> masks;
    for (int entry : entries)
        masks.emplace_back(ComboBox1->Items(entry));
    int expected = 0;
    for (TFileSearch file(prefix + L"*"); file.Found(); file.Next())
        for (const TEntryMasks& entry : masks)
            expected += entry.Matches(file.Name()) ? 1 : 0;
    return expected;
}

void TMainWindow::EndScan() {
    CancelRequested = false;
    Reading = false;
    FollowMissedChanges();
    sbRead->SetDown(false);
    MessageBeep(0);
    DriveComboEx1->SetEnabled(true);
    FolderTree1->SetFocus();
}

void TMainWindow::ScanFolder(const std::string& mask, const std::string& pluginFile,
                             TUnreadable& unreadable) {
    const std::wstring prefix = FolderPrefix();
    if (prefix.empty())
        return;
    // A thumbnail is drawn from where the plug-in host decoded its picture
    // when that gives the same as the picture in this bitmap.
    TBitmap bitmap;
    TPictureReader picture(bitmap, TPictureReader::TUse::Thumbnail, ImageList1->Width(),
                           ImageList1->Height());
    // The cells' size; each file's thumbnail is drawn into a cell of its own.
    TBitmap cell;
    cell.SetSize(ImageList1->Width(), ImageList1->Height());
    // The listing's own host keeps the plug-in while the hosts that read
    // ahead are kept with it, so that the next listing of the same plug-in
    // waits for no load; otherwise it is released with its host.
    const TScopeExit release([&] {
        const bool kept = readAhead_ && Spi1->PluginLoaded() &&
                          readAheadReader_.plugin == pluginFile;
        if (!pluginFile.empty() && !kept)
            Spi1->FreeSpi();
    });

    TFolderFiles files;
    if (!files.Open(FolderTree1->GetFolderPath(), Handle()))
        return;
    // A list that paints works out its scroll bars for every row added, at
    // milliseconds a row; it shows the new rows a few times a second instead.
    TUpdateBatch batch(*ListView1);
    TRowsShown rows(batch);
    ShowHeldRows = [&rows] { rows.Tick(); };
    const TScopeExit stopShowing([this] { ShowHeldRows = nullptr; });
    TTypeNames typeNames;
    TMessagesBetweenRows messages;
    TPluginFaults faults;
    const TEntryMasks masks(mask);
    const TThumbnailCache::TKey reader = ReaderKey(mask, pluginFile);
    // The files after the one being added are decoded meanwhile, one in each
    // host; their rows still come in the listing's order.
    TDecodeSlots* slots = nullptr;
    // Decodes still running are given up; the hosts stay for the next listing.
    const TScopeExit endReads([&slots] {
        if (slots)
            slots->AbandonAll();
    });
    // The plug-in is loaded once a file is to be read: a folder whose
    // thumbnails are all kept reads none, and starts no host.
    bool pluginAsked = pluginFile.empty();
    // A bitmap entry's files are read meanwhile on a thread of their own.
    std::unique_ptr<TBitmapReadAhead> bitmaps;
    if (mask == BitmapEntry)
        bitmaps = std::make_unique<TBitmapReadAhead>();
    std::deque<TFileAhead> ahead;
    // Cells for the thumbnails kept from before, used again once added.
    TCells spareCells;
    bool more = true;
    bool rowAdded = false;
    bool askedLast = false;
    // The files ahead of the one being added that are read meanwhile.
    auto readAhead = [&]() -> std::size_t {
        const std::size_t perHost = rowAdded ? FilesAheadPerHost : 1;
        if (slots)
            return static_cast<std::size_t>(slots->Count()) * perHost + 1;
        return bitmaps ? BitmapsAhead : 1;
    };
    // A file read, its thumbnail drawn into a cell of its own with its facts.
    auto drawRead = [&](TFileAhead& file, bool decoded) {
        file.facts.decoded = decoded;
        file.facts.width = picture.Width();
        file.facts.height = picture.Height();
        file.fault = picture.Fault();
        file.reason = picture.Reason();
        if (!file.drawn)
            file.drawn = SpareCell(cell, spareCells);
        DrawThumbnail(*file.drawn, picture, decoded);
    };
    // A file not to be added as read ahead: its host's picture is dropped.
    auto dropRead = [&](TFileAhead& file) {
        if (file.slot >= 0)
            slots->Discard(file.slot);
        file.slot = -1;
    };
    // Hosts that have read their files are freed for the next ones at once;
    // until the first row is there, its file alone is taken.
    auto takeEnded = [&] {
        const std::size_t taken = rowAdded ? ahead.size() : std::min<std::size_t>(ahead.size(), 1);
        for (std::size_t i = 0; i < taken; ++i) {
            TFileAhead& file = ahead[i];
            if (file.slot < 0 || !slots->Ended(file.slot))
                continue;
            drawRead(file,
                     picture.TakeDecoded(slots->Host(file.slot), file.facts.info, file.key.path));
            slots->Taken(file.slot);
            file.slot = -1;
        }
    };
    // Idle hosts take the next files that are to be read, in order; none
    // once the stop command is given, or once the plug-in is given up, as the
    // files read ahead will have it when they are counted.
    auto decodeAhead = [&] {
        if (!slots)
            return;
        takeEnded();
        // The first row goes in before the hosts are given the next files,
        // which takes milliseconds.
        if (!rowAdded && !ahead.empty() && ahead.front().drawn)
            return;
        TPluginFaults counted = faults;
        const std::size_t reading = std::min(ahead.size(), readAhead());
        for (std::size_t i = 0; i < reading; ++i) {
            TFileAhead& file = ahead[i];
            if (counted.GivenUp() || CancelRequested)
                return;
            if (file.settled && (file.kept || file.drawn))
                counted.Count(!file.kept && file.fault != TSpiFault::None);
            if (!file.settled || file.slot >= 0 || file.kept || file.drawn)
                continue;
            const int idle = slots->Idle();
            if (idle < 0 || !slots->Begin(idle, file.key.path))
                return;
            file.slot = idle;
        }
    };
    // The hosts kept from the listing before read the first files while the
    // listing's own host loads the plug-in, where it no longer has it.
    auto loadPlugin = [&] {
        if (pluginAsked)
            return;
        pluginAsked = true;
        slots = KeptSlots(reader);
        decodeAhead();
        if (!slots || !Spi1->PluginLoaded())
            Spi1->LoadSpi(pluginFile);
        if (!slots && Spi1->PluginLoaded())
            slots = &NewSlots(reader);
    };
    // In the listing's order each file is found kept or to be read, which
    // loads the plug-in or asks the bitmaps' thread; false when the stop
    // command gave the wait for the store's answer up.
    auto settle = [&](TFileAhead& file) {
        if (file.asked && !TakeKept(file, cell, spareCells))
            return false;
        file.settled = true;
        if (!file.kept) {
            loadPlugin();
            if (bitmaps)
                bitmaps->Ask(file.key.path);
        }
        return true;
    };
    // Those whose answers are there, up to the first that waits for one.
    auto settleAhead = [&] {
        for (TFileAhead& file : ahead) {
            if (file.settled)
                continue;
            if (file.asked && !Thumbnails.Answered(file.asked))
                return;
            settle(file);
        }
    };
    // The files in the listing's order, those read meanwhile and those the
    // store may hold further, their lookups running meanwhile.
    auto listAhead = [&] {
        // Bitmaps a few at a time: an ask may wake the reading thread.
        if (bitmaps && ahead.size() > BitmapsAhead / 2)
            return;
        const auto wanted = [&] {
            return askedLast ? std::max(readAhead(), TThumbnailStore::LookupsAhead) : readAhead();
        };
        while (more && ahead.size() < wanted()) {
            more = files.Next();
            if (!more)
                break;
            TFileAhead next;
            next.name = files.Name();
            const std::wstring fullPath = prefix + next.name;
            if (!masks.Matches(fullPath) || !files.FindData(next.file) ||
                !WantsFile(next.name, next.file))
                continue;
            next.typeName = typeNames.Of(files, fullPath);
            next.key = ThumbnailKey(fullPath, next.file, reader);
            LookKept(next, cell, spareCells);
            askedLast = next.asked != 0;
            ahead.push_back(std::move(next));
            // A file to be read loads the plug-in, which lets more files ahead.
            settleAhead();
        }
    };
    auto workAhead = [&] {
        listAhead();
        settleAhead();
        decodeAhead();
    };
    for (workAhead(); !ahead.empty(); workAhead()) {
        TFileAhead& file = ahead.front();
        if (!file.settled && !settle(file))
            break;
        const std::wstring& fullPath = file.key.path;
        TThumbnailCache::TFacts& facts = file.facts;
        if (file.kept) {
            // Read whole before: it ends a row of faults as a fresh reading would.
            faults.Count(false);
        } else {
            if (faults.GivenUp()) {
                // Read ahead before the plug-in was given up: passed over all the same.
                dropRead(file);
                faults.Pass();
                drawRead(file, false);
            } else if (!pluginFile.empty() && !LoadedAfresh(*Spi1, pluginFile)) {
                // The stop command came while it loaded.
                if (CancelRequested)
                    break;
                // Read ahead by a host that had it loaded from before.
                dropRead(file);
                unreadable.Files.push_back(TPictureReader::UnreadableLine(fullPath, PluginNotLoaded));
                faults.Count(true);
                drawRead(file, false);
            } else {
                if (slots) {
                    if (!TakeDecoded(*slots, ahead, decodeAhead))
                        break;
                } else {
                    drawRead(file, bitmaps ? TakeBitmap(*bitmaps, picture, facts.info)
                                           : picture.Read(*Spi1, facts.info, fullPath,
                                                          mask == BitmapEntry));
                }
                // The stop command gave the file up while it was read, or
                // while it waited to be added.
                if (file.fault == TSpiFault::Abandoned || CancelRequested)
                    break;
                faults.Count(file.fault != TSpiFault::None);
                if (!file.reason.empty())
                    unreadable.Files.push_back(
                        TPictureReader::UnreadableLine(fullPath, file.reason));
            }
            // Only a picture read whole is kept: a failure may pass, and a
            // plug-in that did not load says so for every file.
            if (facts.decoded)
                Thumbnails.Keep(file.key, *file.drawn, facts);
        }
        rows.Adding();
        TBitmap& thumbnail = file.kept ? *file.kept : *file.drawn;
        AddListItem(file.name, file.file, file.typeName, facts,
                    ImageList1->Add(thumbnail.Handle(), nullptr));
        for (std::unique_ptr<TBitmap>* used : {&file.kept, &file.drawn})
            if (*used)
                spareCells.push_back(std::move(*used));
        ahead.pop_front();
        rowAdded = true;
        rows.Tick();
        messages.Run();
        if (CancelRequested)
            break;
    }
    if (faults.NotAsked() > 0)
        // The plug-in's name is in the system's code page, as it was loaded.
        unreadable.Plugins.push_back(
            AnsiToWide(pluginFile) +
            TextToWide(std::string(Spi1->PluginLoaded() ? " は続けて異常終了したため" : " を読み込めないため") +
                       "、残りの " + IntToStr(static_cast<long long>(faults.NotAsked())) +
                       " 件のファイルを読み込みませんでした。"));
}

// The hosts that read ahead for the plug-in, kept from the listing before
// when it used the same plug-in file (name, size and time) and host count.
TDecodeSlots* TMainWindow::KeptSlots(const TThumbnailCache::TKey& reader) {
    const auto plugin = [](const TThumbnailCache::TKey& key) {
        return std::tie(key.plugin, key.pluginSize, key.pluginWritten);
    };
    if (!readAhead_ || plugin(readAheadReader_) != plugin(reader) ||
        readAhead_->Count() != std::max(ReadAheadHosts, 1))
        return nullptr;
    readAhead_->BeginListing();
    return readAhead_.get();
}

// Hosts for the plug-in just loaded into the listing's own.
TDecodeSlots& TMainWindow::NewSlots(const TThumbnailCache::TKey& reader) {
    readAhead_.reset();
    readAhead_ = std::make_unique<TDecodeSlots>(*Spi1, ReadAheadHosts);
    readAheadReader_ = reader;
    return *readAhead_;
}

std::unique_ptr<TBitmap> TMainWindow::SpareCell(const TBitmap& cell, TCells& spareCells) {
    if (spareCells.empty()) {
        auto spare = std::make_unique<TBitmap>();
        spare->SetSize(cell.Width(), cell.Height());
        return spare;
    }
    std::unique_ptr<TBitmap> spare = std::move(spareCells.back());
    spareCells.pop_back();
    return spare;
}

// The file's thumbnail and facts when they were kept in memory, in a cell of
// its own; else the store is asked for them.
void TMainWindow::LookKept(TFileAhead& file, const TBitmap& cell, TCells& spareCells) {
    std::unique_ptr<TBitmap> kept = SpareCell(cell, spareCells);
    if (Thumbnails.Look(file.key, *kept, file.facts, file.asked))
        file.kept = std::move(kept);
    else
        spareCells.push_back(std::move(kept));
}

// The store's answer for the file; the window works meanwhile as between files.
bool TMainWindow::TakeKept(TFileAhead& file, const TBitmap& cell, TCells& spareCells) {
    std::unique_ptr<TBitmap> kept = SpareCell(cell, spareCells);
    const TThumbnailCache::TAnswer answer =
        Thumbnails.Take(file.asked, file.key, *kept, file.facts, [this] {
            bool abandon = false;
            Spi1Waiting(nullptr, abandon);
            return abandon;
        });
    file.asked = 0;
    if (answer == TThumbnailCache::TAnswer::Kept)
        file.kept = std::move(kept);
    else
        spareCells.push_back(std::move(kept));
    return answer != TThumbnailCache::TAnswer::Abandoned;
}

// The first file read by the host that decodes it, given to one now if none
// has it yet; the window works meanwhile as between files. False when no host
// takes it, which only the stop command leaves so.
bool TMainWindow::TakeDecoded(TDecodeSlots& slots, std::deque<TFileAhead>& ahead,
                              const std::function<void()>& decodeAhead) {
    const TFileAhead& file = ahead.front();
    decodeAhead();
    if (!file.drawn && file.slot < 0 && !TakeHostBack(slots, ahead))
        return false;
    // Hosts started meanwhile take the next files.
    while (!file.drawn) {
        slots.Wait(Spi1->OnWaiting);
        decodeAhead();
    }
    return true;
}

// The first file's bitmap as the reading thread found it; the window works
// meanwhile as between files.
bool TMainWindow::TakeBitmap(TBitmapReadAhead& bitmaps, TPictureReader& picture,
                             TSpi::PictureInfo& info) {
    TBitmapReadAhead::TRead read;
    // Given up only by the stop command, which ends the listing.
    if (!bitmaps.Take(read, Spi1->OnWaiting))
        return false;
    return picture.TakeBitmapFile(read.data, read.failure, info);
}

// Should every host have a file after the first, the last of them gives its
// host to the first.
bool TMainWindow::TakeHostBack(TDecodeSlots& slots, std::deque<TFileAhead>& ahead) {
    TFileAhead& first = ahead.front();
    const auto last = std::find_if(ahead.rbegin(), ahead.rend(),
                                   [](const TFileAhead& later) { return later.slot >= 0; });
    if (last == ahead.rend() || CancelRequested)
        return false;
    slots.Discard(last->slot);
    first.slot = last->slot;
    last->slot = -1;
    slots.Begin(first.slot, first.key.path);
    return true;
}

TThumbnailCache::TKey TMainWindow::ThumbnailKey(const std::wstring& fullPath,
                                                const WIN32_FIND_DATAW& file,
                                                const TThumbnailCache::TKey& reader) {
    TThumbnailCache::TKey key = reader;
    key.path = fullPath;
    key.size = (std::uint64_t(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
    key.written = (std::uint64_t(file.ftLastWriteTime.dwHighDateTime) << 32) |
                  file.ftLastWriteTime.dwLowDateTime;
    return key;
}

// The entry and the plug-in file that read a listing's files: a plug-in
// replaced by another of the same name reads them again.
TThumbnailCache::TKey TMainWindow::ReaderKey(const std::string& mask,
                                             const std::string& pluginFile) {
    TThumbnailCache::TKey key;
    key.entry = mask;
    key.plugin = pluginFile;
    WIN32_FILE_ATTRIBUTE_DATA plugin;
    if (!pluginFile.empty() &&
        GetFileAttributesExA(pluginFile.c_str(), GetFileExInfoStandard, &plugin)) {
        key.pluginSize = (std::uint64_t(plugin.nFileSizeHigh) << 32) | plugin.nFileSizeLow;
        key.pluginWritten = (std::uint64_t(plugin.ftLastWriteTime.dwHighDateTime) << 32) |
                            plugin.ftLastWriteTime.dwLowDateTime;
    }
    return key;
}

void TMainWindow::DrawThumbnail(TBitmap& cell, TPictureReader& picture, bool decoded) {
    TRect rect;
    GetThumbnailRect(rect, &cell);
    cell.Canvas().FillRect(rect);
    if (!decoded) {
        DrawUnreadable(cell, Font().Handle());
        return;
    }
    GetThumbnailRect(rect, picture.Width(), picture.Height());
    picture.StretchDraw(cell.Canvas(), rect);
}

void TMainWindow::AddListItem(const std::wstring& name, const WIN32_FIND_DATAW& file,
                              const std::string& typeName, const TThumbnailCache::TFacts& facts,
                              int imageIndex) {
    TListItem* item = RowFor(name, file);
    item->SetCaption(name);
    const std::string texts[] = {
        typeName, SizeText((std::uint64_t(file.nFileSizeHigh) << 32) | file.nFileSizeLow),
        FileDateText(file.ftLastWriteTime.dwLowDateTime, file.ftLastWriteTime.dwHighDateTime),
        // No picture: no other file's size or colours either.
        facts.decoded ? PictureSizeText(facts.width, facts.height) : "",
        facts.decoded ? ColorCountText(facts.info) : ""};
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) {
        if (i < item->SubItemCount())
            item->SetSubItem(i, texts[i]);
        else
            item->AddSubItem(texts[i]);
    }
    item->SetImageIndex(imageIndex);
}

void TMainWindow::mnuView_readClick(TObject*) {
    if (ReadInProgress()) {
        // A click on the pressed button has just released it; one on the
        // button while a command reads has pressed it.
        sbRead->SetDown(Reading);
        return;
    }
    FolderTree1Change(FolderTree1, FolderTree1->Selected());
}

void TMainWindow::mnuView_cancelClick(TObject*) {
    if (ReadInProgress())
        CancelRequested = true;
}

bool TMainWindow::DialogKey(WORD key) {
    if (key != VK_ESCAPE || !ReadInProgress())
        return TForm::DialogKey(key);
    mnuView_cancelClick(this);
    return true;
}

// While a listing or a command waits for its plug-in, the window works as it
// does between files, and the stop command gives the file up at once.
void TMainWindow::Spi1Waiting(TObject*, bool& abandon) {
    if (!ReadInProgress())
        return;
    if (ShowHeldRows)
        ShowHeldRows();
    Application->ProcessMessages();
    abandon = CancelRequested;
}

void TMainWindow::DriveComboEx1Change(TObject*) {
    if (DriveComboEx1->Drive() == FolderTree1->Drive())
        return;
    {
        // The tree's rebuild may move its selection; that starts no listing.
        const TMutedEvent quiet(FolderTree1->OnChange);
        FolderTree1->SetDrive(DriveComboEx1->Drive());
    }
    ClearList();
}
