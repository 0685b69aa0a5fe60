#include "ThumbnailStore.h"
#include "classes/ScopeExit.h"
#include "MessageWait.h"
#include "SpiChannel.h"
#include "sysutils/SysUtils.h"
#include <atomic>
#include <chrono>
#include <cstring>
#include <shlobj.h>
#include <sqlite3.h>
#include <utility>
#include <zlib.h>

namespace {
const std::int64_t ApplicationId = 0x54534C4E; // "TSLN"
const std::int64_t SchemaVersion = 1;
// Neither of two programs sharing the database waits longer for the other.
const int BusyMilliseconds = 100;
const std::size_t BatchSize = 64;
const auto BatchDelay = std::chrono::milliseconds(200);
// Cells waiting for the writer at most (some 7 MB); past that they are not kept.
const std::size_t QueueLimit = 256;
// A writer kept out this many times in a row gives up.
const int BusyTriesBeforeGivingUp = 20;
// Lookups share a read transaction, this many at most and for this long: one
// of its own for each takes and gives back the log's locks, which under Wine
// costs more than the lookup, while a read held long keeps the log from being
// reused, also by other programs.
const int LookupsPerRead = 256;
const auto ReadHeldAtMost = std::chrono::seconds(1);
// A use renews an entry's time only when it is older than an hour (in 100 ns).
const std::int64_t UseRenewal = 36'000'000'000LL;
const int CompressionLevel = 6;

const char* const FindSql =
    "SELECT size, written, plugin_size, plugin_written, width, height, facts, cell, used"
    " FROM thumbnails WHERE path = ?1 AND entry = ?2 AND plugin = ?3";
// The files of one folder that have entries, found on the unique index alone.
const char* const FolderSql = "SELECT path FROM thumbnails WHERE path >= ?1 AND path < ?2";
const char* const InsertSql =
    "INSERT OR REPLACE INTO thumbnails (path, entry, plugin, size, written, plugin_size,"
    " plugin_written, width, height, facts, cell, used)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
const char* const TouchSql =
    "UPDATE thumbnails SET used = ?4 WHERE path = ?1 AND entry = ?2 AND plugin = ?3";
const char* const SchemaSql =
    "CREATE TABLE thumbnails ("
    " path BLOB NOT NULL, entry BLOB NOT NULL, plugin BLOB NOT NULL,"
    " size INTEGER NOT NULL, written INTEGER NOT NULL,"
    " plugin_size INTEGER NOT NULL, plugin_written INTEGER NOT NULL,"
    " width INTEGER NOT NULL, height INTEGER NOT NULL,"
    " facts BLOB NOT NULL, cell BLOB NOT NULL, used INTEGER NOT NULL,"
    " UNIQUE (path, entry, plugin));"
    "CREATE INDEX thumbnails_used ON thumbnails (used);";

std::int64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>((std::uint64_t(now.dwHighDateTime) << 32) |
                                     now.dwLowDateTime);
}

std::size_t RowBytes(int width) {
    return static_cast<std::size_t>((width * 3 + 3) / 4 * 4);
}

// Each byte less the byte of the same colour before it in its row: a
// picture's rows compress far better so.
void Filter(const std::vector<unsigned char>& rows, int width, std::vector<unsigned char>& filtered) {
    const std::size_t stride = RowBytes(width);
    filtered.resize(rows.size());
    for (std::size_t row = 0; row < rows.size(); row += stride)
        for (std::size_t i = 0; i < stride; ++i)
            filtered[row + i] = static_cast<unsigned char>(
                rows[row + i] - (i >= 3 ? rows[row + i - 3] : 0));
}

// Each byte plus the one of the same colour before it, the colours' sums
// kept apart: a byte just written is not read back, which took three times
// as long.
void Unfilter(unsigned char* row, std::size_t bytes) {
    unsigned char sums[3] = {};
    std::size_t i = 0;
    for (; i + 3 <= bytes; i += 3)
        for (std::size_t colour = 0; colour < 3; ++colour)
            row[i + colour] = sums[colour] = static_cast<unsigned char>(sums[colour] + row[i + colour]);
    for (std::size_t colour = 0; i < bytes; ++i, ++colour)
        row[i] = sums[colour] = static_cast<unsigned char>(sums[colour] + row[i]);
}

bool Expand(const std::vector<unsigned char>& packed, int width, std::vector<unsigned char>& rows) {
    uLongf size = static_cast<uLongf>(rows.size());
    if (uncompress(rows.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        size != rows.size())
        return false;
    const std::size_t stride = RowBytes(width);
    for (std::size_t row = 0; row < rows.size(); row += stride)
        Unfilter(&rows[row], stride);
    return true;
}

const std::size_t FactsBytes = 1 + 4 + 4 + sizeof(TSpi::PictureInfo);

std::vector<unsigned char> FactsBlob(const TThumbnailCache::TFacts& facts) {
    std::vector<unsigned char> blob(FactsBytes);
    blob[0] = facts.decoded ? 1 : 0;
    std::memcpy(&blob[1], &facts.width, 4);
    std::memcpy(&blob[5], &facts.height, 4);
    std::memcpy(&blob[9], &facts.info, sizeof facts.info);
    return blob;
}

bool ReadFacts(const std::vector<unsigned char>& blob, TThumbnailCache::TFacts& facts) {
    if (blob.size() != FactsBytes || blob[0] != 1)
        return false;
    facts.decoded = true;
    std::memcpy(&facts.width, &blob[1], 4);
    std::memcpy(&facts.height, &blob[5], 4);
    std::memcpy(&facts.info, &blob[9], sizeof facts.info);
    return true;
}

// The key's three texts, each exactly as it is.
void BindNames(TSqliteDatabase::TStatement& statement, const TThumbnailCache::TKey& key) {
    statement.Bind(1, key.path.data(), key.path.size() * sizeof(wchar_t));
    statement.Bind(2, key.entry.data(), key.entry.size());
    statement.Bind(3, key.plugin.data(), key.plugin.size());
}

bool Damaging(int result) {
    return result == SQLITE_CORRUPT || result == SQLITE_NOTADB;
}

std::wstring Reason(int result, const std::string& detail) {
    switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return AnsiToWide("ほかのプログラムが使用中です");
    case SQLITE_READONLY:
        return AnsiToWide("書き込みできません");
    case SQLITE_FULL:
        return AnsiToWide("ディスクに空きがありません");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return AnsiToWide("開けません");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return AnsiToWide("壊れています");
    default:
        return AnsiToWide(detail);
    }
}

std::uint32_t BigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

std::uint64_t FileSize(const std::wstring& path, bool& exists) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    exists = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
    return exists ? (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow : 0;
}
} // namespace

// The writer's compressor and its buffers, made once: a compressor made for
// each cell took a quarter of a megabyte from the heap that the window's
// thread allocates from too, and searched a long list of free blocks for it
// while holding that heap's lock.
struct TThumbnailStore::TPacker {
    z_stream stream{};
    bool ready = false;
    std::vector<unsigned char> filtered;

    TPacker() { ready = deflateInit(&stream, CompressionLevel) == Z_OK; }
    ~TPacker() {
        if (ready)
            deflateEnd(&stream);
    }
    TPacker(const TPacker&) = delete;
    TPacker& operator=(const TPacker&) = delete;

    // The cell's rows compressed in their own buffer; false when they cannot be.
    bool Pack(std::vector<unsigned char>& rows, int width) {
        if (!ready || deflateReset(&stream) != Z_OK)
            return false;
        Filter(rows, width, filtered);
        // Room for what does not compress; a cell's buffer was made with it.
        rows.resize(deflateBound(&stream, static_cast<uLong>(filtered.size())));
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        stream.next_out = rows.data();
        stream.avail_out = static_cast<uInt>(rows.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            return false;
        rows.resize(stream.total_out);
        return true;
    }
};

TThumbnailStore::TThumbnailStore(std::uint64_t cap) : cap_(cap), folder_(DefaultFolder()) {}

TThumbnailStore::~TThumbnailStore() {
    CloseAll();
}

std::wstring TThumbnailStore::DefaultFolder() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path)))
        folder = std::wstring(path) + L"\\Zelk\\Tessaline";
    CoTaskMemFree(path);
    return folder;
}

void TThumbnailStore::SetFolder(const std::wstring& folder) {
    CloseAll();
    folder_ = folder;
    state_ = TState::Closed;
}

std::wstring TThumbnailStore::DatabasePath() const {
    return folder_ + L"\\Thumbnails.db";
}

std::wstring TThumbnailStore::SetAsidePath() const {
    return DatabasePath() + L".damaged";
}

bool TThumbnailStore::Ready() {
    if (state_ == TState::Closed)
        Open();
    if (state_ != TState::Open)
        return false;
    int failure = 0;
    std::string detail;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        failure = threadFailure_;
        detail = threadDetail_;
    }
    if (failure != 0)
        Failed(failure, detail);
    return state_ == TState::Open;
}

void TThumbnailStore::Open() {
    bool damaged = false;
    int result = OpenAndCheck(damaged);
    if (result == SQLITE_OK && damaged) {
        CloseAll();
        SetAside();
        result = OpenAndCheck(damaged);
        if (result == SQLITE_OK && damaged)
            result = SQLITE_CORRUPT;
        if (result == SQLITE_OK)
            TellSetAside();
    }
    if (result != SQLITE_OK) {
        TurnOff(result, reader_.ErrorText());
        return;
    }
    state_ = TState::Open;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        threadFailure_ = 0;
        stopping_ = false;
    }
    thread_ = std::thread([this] { WriterLoop(); });
}

int TThumbnailStore::OpenAndCheck(bool& damaged) {
    damaged = false;
    if (folder_.empty())
        return SQLITE_CANTOPEN;
    const int made = SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
        return SQLITE_CANTOPEN;
    damaged = HeaderDamaged();
    int result = damaged ? SQLITE_OK : OpenConnections();
    if (!damaged && result == SQLITE_OK)
        result = CheckSchema();
    if (!damaged && result == SQLITE_OK)
        result = PrepareStatements();
    // Tables of another shape are another program's.
    if (Damaging(result) || result == SQLITE_SCHEMA || result == SQLITE_ERROR) {
        damaged = true;
        return SQLITE_OK;
    }
    return result;
}

int TThumbnailStore::OpenConnections() {
    for (TSqliteDatabase* database : {&reader_, &writer_}) {
        const int result = database->Open(DatabasePath(), BusyMilliseconds);
        if (result != SQLITE_OK)
            return result;
        if (database->ReadOnly())
            return SQLITE_READONLY;
        if (pageLimit_ > 0)
            database->Execute(("PRAGMA max_page_count = " + std::to_string(pageLimit_)).c_str());
        // 128 KB of pages in memory: 512 cost a listing some 2 MB more, and no
        // listing measured faster for them.
        database->Execute("PRAGMA cache_size = -128");
    }
    return SQLITE_OK;
}

// SQLITE_SCHEMA for a database of another program or version; an empty one
// gets the table.
int TThumbnailStore::CheckSchema() {
    std::int64_t id = 0, version = 0, tables = 0;
    int result = reader_.QueryInteger("PRAGMA application_id", id);
    if (result == SQLITE_OK)
        result = reader_.QueryInteger("SELECT count(*) FROM sqlite_master", tables);
    if (result == SQLITE_OK && tables == 0 && id == 0) {
        result = MakeSchema();
        if (result == SQLITE_OK)
            result = reader_.QueryInteger("PRAGMA application_id", id);
    }
    if (result == SQLITE_OK)
        result = reader_.QueryInteger("PRAGMA user_version", version);
    if (result == SQLITE_OK && (id != ApplicationId || version != SchemaVersion))
        return SQLITE_SCHEMA;
    return result;
}

int TThumbnailStore::PrepareStatements() {
    int result = writer_.Execute("PRAGMA journal_mode = WAL");
    if (result == SQLITE_OK)
        result = find_.Prepare(reader_, FindSql);
    if (result == SQLITE_OK)
        result = folderFiles_.Prepare(reader_, FolderSql);
    if (result == SQLITE_OK)
        result = insert_.Prepare(writer_, InsertSql);
    if (result == SQLITE_OK)
        result = touch_.Prepare(writer_, TouchSql);
    return result;
}

// An empty database gets the table; another program may be doing the same.
int TThumbnailStore::MakeSchema() {
    // A photo's cell (some 11 KB) fits in a page of 16 KB: on pages of 4 KB
    // its lookup followed a chain of overflow pages, a read each, which cost
    // more than the rest of the lookup. Set before the log, as SQLite asks.
    writer_.Execute("PRAGMA page_size = 16384");
    writer_.Execute("PRAGMA auto_vacuum = INCREMENTAL");
    int result = writer_.Execute("PRAGMA journal_mode = WAL");
    if (result == SQLITE_OK)
        result = writer_.Execute("BEGIN IMMEDIATE");
    if (result != SQLITE_OK)
        return result;
    std::int64_t tables = 0;
    result = writer_.QueryInteger("SELECT count(*) FROM sqlite_master", tables);
    if (result == SQLITE_OK && tables == 0) {
        result = writer_.Execute(SchemaSql);
        if (result == SQLITE_OK)
            result = writer_.Execute(("PRAGMA application_id = " + std::to_string(ApplicationId) +
                                      "; PRAGMA user_version = " + std::to_string(SchemaVersion))
                                         .c_str());
    }
    if (result == SQLITE_OK)
        result = writer_.Execute("COMMIT");
    if (result != SQLITE_OK)
        writer_.Execute("ROLLBACK");
    return result;
}

// A file that is not SQLite's, or shorter than its header says, which SQLite
// itself finds only when it reaches a missing page. While a write-ahead log
// is there, the file may be shorter until the log is copied into it.
bool TThumbnailStore::HeaderDamaged() const {
    bool exists = false;
    const std::uint64_t size = FileSize(DatabasePath(), exists);
    if (!exists || size == 0)
        return false;
    unsigned char header[100] = {};
    HANDLE file = CreateFileW(DatabasePath().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false; // SQLite says why it cannot open it
    DWORD read = 0;
    const BOOL ok = ReadFile(file, header, sizeof header, &read, nullptr);
    CloseHandle(file);
    if (!ok || read < sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)
        return true;
    const std::uint32_t pageSize = BigEndian(header + 16, 2) == 1 ? 65536 : BigEndian(header + 16, 2);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size % pageSize != 0)
        return true;
    bool logged = false;
    if (FileSize(DatabasePath() + L"-wal", logged) > 0)
        return false;
    const std::uint32_t pages = BigEndian(header + 28, 4);
    const bool pagesValid = std::memcmp(header + 24, header + 92, 4) == 0 && pages != 0;
    return pagesValid && size < std::uint64_t(pages) * pageSize;
}

void TThumbnailStore::SetAside() {
    MoveFileExW(DatabasePath().c_str(), SetAsidePath().c_str(), MOVEFILE_REPLACE_EXISTING);
    // What the log and the shared index held belongs to the damaged file.
    DeleteFileW((DatabasePath() + L"-wal").c_str());
    DeleteFileW((DatabasePath() + L"-shm").c_str());
}

void TThumbnailStore::CloseAll() {
    lookups_.reset();
    if (thread_.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    find_.Finalize();
    folderFiles_.Finalize();
    knownFolder_.clear();
    reading_ = false;
    insert_.Finalize();
    touch_.Finalize();
    reader_.Close();
    writer_.Close();
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    spareCells_.clear();
    stopping_ = false;
}

void TThumbnailStore::TurnOff(int result, const std::string& detail) {
    CloseAll();
    state_ = TState::Off;
    if (news_.empty())
        news_ = AnsiToWide("サムネイルのキャッシュ ") + DatabasePath() + AnsiToWide(" を使えません (") +
                Reason(result, detail) + AnsiToWide(")。この実行中はキャッシュなしで一覧します。");
}

// A damaged database is set aside and made anew at once; any other failure
// leaves the store off.
void TThumbnailStore::Failed(int result, const std::string& detail) {
    // Once a run: a file that another program holds open cannot be set aside.
    if (!Damaging(result) || renewed_) {
        TurnOff(result, detail);
        return;
    }
    renewed_ = true;
    CloseAll();
    SetAside();
    state_ = TState::Closed;
    TellSetAside();
    Open();
}

void TThumbnailStore::TellSetAside() {
    if (news_.empty())
        news_ = AnsiToWide("サムネイルのキャッシュ ") + DatabasePath() +
                AnsiToWide(" は壊れていたため ") + SetAsidePath() +
                AnsiToWide(" として残し、新しく作りました。");
}

// What a folder holds is read once a listing: a file without an entry then
// costs no lookup of its own.
bool TThumbnailStore::Known(const std::wstring& path) {
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    if (folder.empty())
        return true;
    if (folder != knownFolder_) {
        knownFiles_.clear();
        // Every name that begins with the folder's, up to its last byte (the
        // backslash's high byte, 0) raised by one.
        std::string low(reinterpret_cast<const char*>(folder.data()), folder.size() * sizeof(wchar_t));
        std::string high = low;
        high.back() = static_cast<char>(high.back() + 1);
        int result;
        std::string detail;
        {
            const std::lock_guard<std::mutex> hold(readerLock_);
            folderFiles_.Reset();
            folderFiles_.Bind(1, low.data(), low.size());
            folderFiles_.Bind(2, high.data(), high.size());
            while ((result = folderFiles_.Step()) == SQLITE_ROW) {
                const std::vector<unsigned char> name = folderFiles_.Blob(0);
                knownFiles_.emplace(reinterpret_cast<const wchar_t*>(name.data()),
                                    name.size() / sizeof(wchar_t));
            }
            folderFiles_.Reset();
            detail = reader_.ErrorText();
        }
        if (result != SQLITE_DONE) {
            Failed(result, detail);
            return false;
        }
        knownFolder_ = folder;
    }
    return knownFiles_.count(path) != 0;
}

// Files asked from the window's thread, looked up in that order on a thread
// of their own, their answers waiting there until taken.
struct TThumbnailStore::TLookups {
    struct TAsked {
        std::uint64_t ticket;
        TThumbnailCache::TKey key;
        int width;
        int height;
    };
    struct TFound {
        std::uint64_t ticket;
        bool answered = false;
        bool kept = false;
        std::vector<unsigned char> rows;
        TThumbnailCache::TFacts facts;
    };

    TLookups(TThumbnailStore& store, std::uint64_t firstTicket) : first(firstTicket) {
        for (int i = 0; i < Workers; ++i)
            threads.emplace_back([this, &store, i] { store.LookupLoop(*this, i > 0); });
    }
    ~TLookups() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
        helpersChanged.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }
    TLookups(const TLookups&) = delete;
    TLookups& operator=(const TLookups&) = delete;

    // The answers before the first one still looked up are there.
    void Answer(TFound& answer, bool kept, std::vector<unsigned char>& rows,
                const TThumbnailCache::TFacts& facts) {
        answer.answered = true;
        answer.kept = kept;
        std::swap(answer.rows, rows);
        answer.facts = facts;
        for (const TFound& next : found)
            if (next.ticket > lastAnswered) {
                if (!next.answered)
                    break;
                lastAnswered = next.ticket;
            }
    }

    // Whether a worker has a lookup to take: a helper only while the cells
    // are large.
    bool WorkFor(bool helper) const {
        return !asked.empty() && found.size() < LookupsAhead && (!helper || largeCells);
    }
    // With the lock held: who is to be woken for more work.
    void Woken(bool& worker, bool& helpers) {
        worker = std::exchange(workerWaits, false);
        helpers = largeCells && std::exchange(helpersWait, false);
    }
    void Wake(bool worker, bool helpers) {
        if (worker)
            changed.notify_one();
        if (helpers)
            helpersChanged.notify_all();
    }

    // Inflating a photo's cell (some 13 KB) takes twice as long as reading
    // it: helpers look up beside the first worker then, sharing the reader,
    // each inflating on its own. A small bitmap's cell (1 KB) inflates in
    // less time than handing it to another thread costs under Wine.
    static const int Workers = 3;
    static const std::size_t LargeCell = 4096; // bytes compressed
    std::mutex lock;
    std::condition_variable changed;        // the first worker's
    std::condition_variable helpersChanged; // the helpers'
    std::deque<TAsked> asked;
    // In the order asked, also those still being looked up.
    std::deque<TFound> found;
    // Buffers of rows taken, for the next answers: the heap is not searched
    // for a block of a cell's size each time.
    std::vector<std::vector<unsigned char>> spareRows;
    const std::uint64_t first; // the first ticket of these lookups
    // Read without the lock: a look whether an answer is there costs no wait.
    std::atomic<std::uint64_t> lastAnswered{0};
    bool stopping = false;
    // Who waits for the other: each is woken only then, every wake costing
    // Wine's server a round trip.
    bool workerWaits = false;
    bool helpersWait = false;
    bool takerWaits = false;
    bool largeCells = false; // the last cell looked up
    TKernelHandle answeredEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::vector<std::thread> threads;
};

std::uint64_t TThumbnailStore::Ask(const TThumbnailCache::TKey& key, int width, int height) {
    if (!Ready() || !Known(key.path))
        return 0;
    if (!lookups_)
        lookups_ = std::make_unique<TLookups>(*this, lastTicket_ + 1);
    TLookups& lookups = *lookups_;
    bool worker = false, helpers = false;
    {
        const std::lock_guard<std::mutex> hold(lookups.lock);
        lookups.asked.push_back({++lastTicket_, key, width, height});
        lookups.Woken(worker, helpers);
    }
    lookups.Wake(worker, helpers);
    return lastTicket_;
}

bool TThumbnailStore::Answered(std::uint64_t ticket) {
    // Lookups ended (the store closed, or a new listing) answer nothing more.
    return !lookups_ || ticket < lookups_->first || lookups_->lastAnswered >= ticket;
}

TThumbnailCache::TAnswer TThumbnailStore::Take(std::uint64_t ticket,
                                               std::vector<unsigned char>& rows,
                                               TThumbnailCache::TFacts& facts,
                                               const std::function<bool()>& abandon) {
    // The messages run meanwhile may close the store.
    while (!Answered(ticket)) {
        TLookups& lookups = *lookups_;
        bool waits = false;
        {
            const std::lock_guard<std::mutex> hold(lookups.lock);
            waits = lookups.takerWaits = lookups.lastAnswered < ticket;
        }
        const HANDLE event = lookups.answeredEvent.get();
        if (waits && WaitWithMessages(1, &event, AskEvery) != WAIT_OBJECT_0 && abandon && abandon())
            return TThumbnailCache::TAnswer::Abandoned;
    }
    if (!lookups_ || ticket < lookups_->first)
        return TThumbnailCache::TAnswer::NotKept;
    TLookups& lookups = *lookups_;
    std::unique_lock<std::mutex> hold(lookups.lock);
    bool kept = false;
    // Answers to asks before it that were not taken go.
    while (!lookups.found.empty() && lookups.found.front().ticket <= ticket) {
        TLookups::TFound& answer = lookups.found.front();
        if (answer.ticket == ticket && answer.kept) {
            kept = true;
            std::swap(rows, answer.rows);
            facts = answer.facts;
        }
        if (lookups.spareRows.size() < LookupsAhead)
            lookups.spareRows.push_back(std::move(answer.rows));
        lookups.found.pop_front();
    }
    bool worker = false, helpers = false;
    lookups.Woken(worker, helpers);
    hold.unlock();
    lookups.Wake(worker, helpers);
    return kept ? TThumbnailCache::TAnswer::Kept : TThumbnailCache::TAnswer::NotKept;
}

void TThumbnailStore::LookupLoop(TLookups& lookups, bool helper) {
    std::condition_variable& changed = helper ? lookups.helpersChanged : lookups.changed;
    bool& waits = helper ? lookups.helpersWait : lookups.workerWaits;
    std::unique_lock<std::mutex> hold(lookups.lock);
    for (;;) {
        changed.wait(hold, [&] {
            waits = !lookups.stopping && !lookups.WorkFor(helper);
            return !waits;
        });
        if (lookups.stopping)
            return;
        const TLookups::TAsked asked = std::move(lookups.asked.front());
        lookups.asked.pop_front();
        // Its place among the answers, which stays while it is looked up.
        lookups.found.push_back(TLookups::TFound{asked.ticket});
        TLookups::TFound& answer = lookups.found.back();
        std::vector<unsigned char> rows;
        if (!lookups.spareRows.empty()) {
            rows = std::move(lookups.spareRows.back());
            lookups.spareRows.pop_back();
        }
        hold.unlock();
        TThumbnailCache::TFacts facts;
        bool kept = false;
        std::size_t packed = 0;
        try {
            kept = LookUp(asked.key, asked.width, asked.height, rows, facts, packed);
        } catch (...) {
            // Out of memory: the file is read instead.
        }
        hold.lock();
        // Cells not found say nothing of the others.
        if (packed > 0) {
            const bool large = packed >= TLookups::LargeCell;
            const bool helpersWanted = large && !lookups.largeCells;
            lookups.largeCells = large;
            if (helpersWanted && std::exchange(lookups.helpersWait, false))
                lookups.helpersChanged.notify_all();
        }
        const std::uint64_t before = lookups.lastAnswered;
        lookups.Answer(answer, kept, rows, facts);
        if (lookups.lastAnswered != before && std::exchange(lookups.takerWaits, false)) {
            hold.unlock();
            SetEvent(lookups.answeredEvent.get());
            hold.lock();
        }
    }
}

void TThumbnailStore::BeginListing() {
    lookups_.reset();
    EndReadNow();
    knownFolder_.clear();
    knownFiles_.clear();
}

void TThumbnailStore::EndListing() {
    lookups_.reset();
    EndReadNow();
}

// Without one the lookups read as before, each on its own.
void TThumbnailStore::BeginRead() {
    if (reading_ && std::chrono::steady_clock::now() - readBegun_ < ReadHeldAtMost)
        return;
    EndRead();
    reading_ = reader_.Execute("BEGIN") == SQLITE_OK;
    readBegun_ = std::chrono::steady_clock::now();
    lookupsInRead_ = 0;
}

void TThumbnailStore::EndRead() {
    if (!reading_)
        return;
    reading_ = false;
    reader_.Execute("COMMIT");
}

void TThumbnailStore::EndReadNow() {
    const std::lock_guard<std::mutex> hold(readerLock_);
    EndRead();
}

// For the window's thread to act on; the lookups after it find nothing.
void TThumbnailStore::GiveUp(int result, const std::string& detail) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (threadFailure_ != 0)
        return;
    threadFailure_ = result;
    threadDetail_ = detail;
}

bool TThumbnailStore::LookUp(const TThumbnailCache::TKey& key, int width, int height,
                             std::vector<unsigned char>& rows, TThumbnailCache::TFacts& facts,
                             std::size_t& packed) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (threadFailure_ != 0)
            return false;
    }
    std::vector<unsigned char> factsBlob, cell;
    std::int64_t used = 0;
    if (!ReadEntry(key, width, height, factsBlob, cell, used))
        return false;
    packed = cell.size();
    // Other lookups read while this one inflates.
    TThumbnailCache::TFacts found;
    rows.resize(RowBytes(width) * static_cast<std::size_t>(height));
    if (!ReadFacts(factsBlob, found) || !Expand(cell, width, rows))
        return false;
    facts = found;
    const std::int64_t now = Now();
    if (now - used > UseRenewal)
        Queue(TPending{key, found, width, height, {}, now});
    return true;
}

bool TThumbnailStore::ReadEntry(const TThumbnailCache::TKey& key, int width, int height,
                                std::vector<unsigned char>& factsBlob,
                                std::vector<unsigned char>& cell, std::int64_t& used) {
    const std::lock_guard<std::mutex> hold(readerLock_);
    BeginRead();
    const TScopeExit counted([this] {
        if (++lookupsInRead_ >= LookupsPerRead)
            EndRead();
    });
    find_.Reset();
    BindNames(find_, key);
    const int result = find_.Step();
    if (result == SQLITE_DONE)
        return false;
    if (result != SQLITE_ROW) {
        GiveUp(result, reader_.ErrorText());
        find_.Reset();
        return false;
    }
    const bool same = find_.Integer(0) == static_cast<std::int64_t>(key.size) &&
                      find_.Integer(1) == static_cast<std::int64_t>(key.written) &&
                      find_.Integer(2) == static_cast<std::int64_t>(key.pluginSize) &&
                      find_.Integer(3) == static_cast<std::int64_t>(key.pluginWritten) &&
                      find_.Integer(4) == width && find_.Integer(5) == height;
    if (same) {
        factsBlob = find_.Blob(6);
        cell = find_.Blob(7);
        used = find_.Integer(8);
    }
    // The read ends here: a statement left on its row would hold the writers' log.
    find_.Reset();
    return same;
}

void TThumbnailStore::Store(const TThumbnailCache::TKey& key, int width, int height,
                            const unsigned char* rows, const TThumbnailCache::TFacts& facts) {
    if (!Ready())
        return;
    if (!knownFolder_.empty() && key.path.compare(0, knownFolder_.size(), knownFolder_) == 0)
        knownFiles_.insert(key.path);
    const std::size_t size = RowBytes(width) * static_cast<std::size_t>(height);
    std::vector<unsigned char> cell = SpareCell(size);
    cell.assign(rows, rows + size);
    Queue(TPending{key, facts, width, height, std::move(cell), Now()});
}

// A buffer the writer is done with, or a new one with room for the rows
// compressed: the cells' buffers come and go without the heap.
std::vector<unsigned char> TThumbnailStore::SpareCell(std::size_t size) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!spareCells_.empty()) {
            std::vector<unsigned char> cell = std::move(spareCells_.back());
            spareCells_.pop_back();
            return cell;
        }
    }
    std::vector<unsigned char> cell;
    cell.reserve(compressBound(static_cast<uLong>(size)));
    return cell;
}

void TThumbnailStore::Queue(TPending pending) {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= QueueLimit)
            return;
        queue_.push_back(std::move(pending));
        wake = queue_.size() == 1 || queue_.size() == BatchSize;
    }
    if (wake)
        wake_.notify_one();
}

void TThumbnailStore::Flush() {
    if (state_ != TState::Open)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    flushing_ = true;
    wake_.notify_all();
    idle_.wait(lock, [this] { return (queue_.empty() && !writing_) || threadFailure_ != 0; });
    flushing_ = false;
}

bool TThumbnailStore::Empty() {
    if (!Ready())
        return false;
    Flush();
    int result;
    std::string detail;
    {
        const std::lock_guard<std::mutex> hold(readerLock_);
        EndRead();
        result = reader_.Execute("DELETE FROM thumbnails");
        if (result == SQLITE_OK)
            result = reader_.Execute("PRAGMA incremental_vacuum");
        detail = reader_.ErrorText();
    }
    if (result != SQLITE_OK)
        Failed(result, detail);
    return state_ == TState::Open;
}

void TThumbnailStore::Remove() {
    CloseAll();
    for (const wchar_t* suffix : {L"", L"-wal", L"-shm", L".damaged"})
        DeleteFileW((DatabasePath() + suffix).c_str());
    RemoveDirectoryW(folder_.c_str());
    // The maker's folder goes too when nothing else of it is left.
    const std::size_t parent = folder_.find_last_of(L'\\');
    if (parent != std::wstring::npos)
        RemoveDirectoryW(folder_.substr(0, parent).c_str());
    state_ = TState::Off;
}

std::wstring TThumbnailStore::TakeNews() {
    if (state_ == TState::Open)
        Ready();
    if (told_ || news_.empty())
        return {};
    told_ = true;
    return news_;
}

void TThumbnailStore::WriterLoop() {
    TPacker packer;
    std::unique_lock<std::mutex> lock(mutex_);
    int busyTries = 0;
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || flushing_ || !queue_.empty(); });
        if (queue_.empty()) {
            idle_.notify_all();
            if (stopping_)
                return;
            // A flush with nothing to write: wait for the next cell.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            continue;
        }
        wake_.wait_for(lock, BatchDelay,
                       [this] { return stopping_ || flushing_ || queue_.size() >= BatchSize; });
        std::deque<TPending> batch;
        batch.swap(queue_);
        writing_ = true;
        lock.unlock();
        const int result = WriteBatch(batch, packer);
        lock.lock();
        writing_ = false;
        if (result == SQLITE_BUSY && ++busyTries < BusyTriesBeforeGivingUp) {
            // The other program writes: this batch goes again, before what came since.
            while (!batch.empty() && queue_.size() < QueueLimit) {
                queue_.push_front(std::move(batch.back()));
                batch.pop_back();
            }
            wake_.wait_for(lock, std::chrono::milliseconds(BusyMilliseconds),
                           [this] { return stopping_; });
            continue;
        }
        if (result != SQLITE_OK) {
            threadFailure_ = result;
            threadDetail_ = writer_.ErrorText();
            queue_.clear();
            idle_.notify_all();
            return;
        }
        for (TPending& pending : batch)
            if (pending.rows.capacity() > 0 && spareCells_.size() < QueueLimit)
                spareCells_.push_back(std::move(pending.rows));
        busyTries = 0;
        if (queue_.empty())
            idle_.notify_all();
    }
}

// Compressed first, so that the database is locked only while the rows go in.
int TThumbnailStore::WriteBatch(std::deque<TPending>& batch, TPacker& packer) {
    for (TPending& pending : batch)
        if (!pending.rows.empty() && !pending.packed) {
            if (!packer.Pack(pending.rows, pending.width))
                return SQLITE_NOMEM;
            pending.packed = true;
        }
    int result = writer_.Execute("BEGIN IMMEDIATE");
    if (result != SQLITE_OK)
        return result;
    for (const TPending& pending : batch) {
        result = Write(pending);
        if (result != SQLITE_OK)
            break;
    }
    if (result == SQLITE_OK)
        result = Evict();
    if (result == SQLITE_OK)
        result = writer_.Execute("COMMIT");
    if (result != SQLITE_OK)
        writer_.Execute("ROLLBACK");
    return result;
}

int TThumbnailStore::Write(const TPending& pending) {
    TSqliteDatabase::TStatement& statement = pending.rows.empty() ? touch_ : insert_;
    statement.Reset();
    BindNames(statement, pending.key);
    if (pending.rows.empty()) {
        statement.Bind(4, pending.used);
    } else {
        const std::vector<unsigned char> facts = FactsBlob(pending.facts);
        statement.Bind(4, static_cast<std::int64_t>(pending.key.size));
        statement.Bind(5, static_cast<std::int64_t>(pending.key.written));
        statement.Bind(6, static_cast<std::int64_t>(pending.key.pluginSize));
        statement.Bind(7, static_cast<std::int64_t>(pending.key.pluginWritten));
        statement.Bind(8, std::int64_t(pending.width));
        statement.Bind(9, std::int64_t(pending.height));
        statement.Bind(10, facts.data(), facts.size());
        statement.Bind(11, pending.rows.data(), pending.rows.size());
        statement.Bind(12, pending.used);
    }
    const int result = statement.Step();
    statement.Reset();
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

// The entries used longest ago go until the pages in use are within the cap,
// a few at a time: a small cap keeps most of what it holds.
int TThumbnailStore::Evict() {
    for (;;) {
        std::int64_t pageSize = 0, pages = 0, free = 0;
        int result = writer_.QueryInteger("PRAGMA page_size", pageSize);
        if (result == SQLITE_OK)
            result = writer_.QueryInteger("PRAGMA page_count", pages);
        if (result == SQLITE_OK)
            result = writer_.QueryInteger("PRAGMA freelist_count", free);
        if (result != SQLITE_OK || static_cast<std::uint64_t>((pages - free) * pageSize) <= cap_)
            return result;
        result = writer_.Execute("DELETE FROM thumbnails WHERE rowid IN"
                                 " (SELECT rowid FROM thumbnails ORDER BY used LIMIT 8)");
        if (result != SQLITE_OK || writer_.Changes() == 0)
            return result;
    }
}
