#pragma once

#include "SqliteDatabase.h"
#include "ThumbnailCache.h"
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The thumbnails and picture facts of files read in earlier runs, in an
// SQLite database (Thumbnails.db) in a folder of the user's local application
// data. Found by the same key as in memory; the cells are kept compressed
// without loss. Lookups run ahead on threads of their own; what is stored
// goes to a writer thread, which writes it in batches, so that the listing
// never waits for the disk. Past a size cap the entries used longest ago go
// first. A database that cannot be used leaves the store off for the run;
// a damaged one is set aside and made anew. Either is told once.
class TThumbnailStore {
public:
    // The database's pages in use stay below this.
    static const std::uint64_t DefaultCap = 512ull * 1024 * 1024;

    explicit TThumbnailStore(std::uint64_t cap = DefaultCap);
    ~TThumbnailStore();
    TThumbnailStore(const TThumbnailStore&) = delete;
    TThumbnailStore& operator=(const TThumbnailStore&) = delete;

    // The user's local application data folder, Zelk\Tessaline in it.
    static std::wstring DefaultFolder();
    // The database's folder; the store opens it when first asked.
    void SetFolder(const std::wstring& folder);
    const std::wstring& Folder() const { return folder_; }
    std::wstring DatabasePath() const;
    // Where a damaged database is set aside.
    std::wstring SetAsidePath() const;
    // Opens the database now, while nothing waits for it.
    void Prepare() { Ready(); }
    // Emulates a volume that has room for only this many pages (for tests).
    void LimitPages(int pages) { pageLimit_ = pages; }

    // Answers looked up and not yet taken at most, each a cell's rows.
    static const std::size_t LookupsAhead = 64;

    // Lookups run on threads of the store's own while the caller goes on,
    // their answers taken in the order asked. The ticket that takes the answer; 0 when the store
    // holds nothing for the file or is off.
    std::uint64_t Ask(const TThumbnailCache::TKey& key, int width, int height);
    // Whether the answer to that ask is there.
    bool Answered(std::uint64_t ticket);
    // The answer to an ask: when Kept, the 24-bit top-down rows of the
    // unchanged file's cell and its facts. Waits for it running messages, and
    // asks abandon now and then whether to give the wait up.
    TThumbnailCache::TAnswer Take(std::uint64_t ticket, std::vector<unsigned char>& rows,
                                  TThumbnailCache::TFacts& facts,
                                  const std::function<bool()>& abandon);
    // What other programs wrote since is found from now on.
    void BeginListing();
    // The lookups' read of the database ends, so that nothing holds back
    // the writers' log while the program is idle.
    void EndListing();
    // Hands a cell's rows (as Find gives them) to the writer.
    void Store(const TThumbnailCache::TKey& key, int width, int height,
               const unsigned char* rows, const TThumbnailCache::TFacts& facts);
    // Returns when everything handed over so far is written, or given up.
    void Flush();
    // Removes every entry; false when the database cannot be used.
    bool Empty();
    // Deletes the database and its folder; the store stays off for the run.
    void Remove();
    // What the user is to be told about the store, once a run; empty when
    // there is nothing new or it was told.
    std::wstring TakeNews();

private:
    enum class TState { Closed, Open, Off };
    struct TPending {
        TThumbnailCache::TKey key;
        TThumbnailCache::TFacts facts;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rows; // none: the entry was used, its time is renewed
        std::int64_t used = 0;
        bool packed = false; // the rows are compressed
    };
    struct TPacker;
    struct TLookups;

    bool Ready();
    bool Known(const std::wstring& path);
    // On the lookups' threads.
    void LookupLoop(TLookups& lookups, bool helper);
    // packed: the size of the cell compressed, when found.
    bool LookUp(const TThumbnailCache::TKey& key, int width, int height,
                std::vector<unsigned char>& rows, TThumbnailCache::TFacts& facts,
                std::size_t& packed);
    // The entry's facts and cell, read under the reader's lock, when it is
    // the file's as the key has it.
    bool ReadEntry(const TThumbnailCache::TKey& key, int width, int height,
                   std::vector<unsigned char>& factsBlob, std::vector<unsigned char>& cell,
                   std::int64_t& used);
    // With the reader's lock held.
    void BeginRead();
    void EndRead();
    void EndReadNow();
    void GiveUp(int result, const std::string& detail);
    void Open();
    // SQLITE_OK, or why the database cannot be used as it is.
    int OpenAndCheck(bool& damaged);
    int OpenConnections();
    int CheckSchema();
    int MakeSchema();
    int PrepareStatements();
    bool HeaderDamaged() const;
    void SetAside();
    void TellSetAside();
    void CloseAll();
    // The store is off for the run: the reason goes to the user.
    void TurnOff(int result, const std::string& detail);
    void Failed(int result, const std::string& detail);
    void Queue(TPending pending);
    std::vector<unsigned char> SpareCell(std::size_t size);

    void WriterLoop();
    int WriteBatch(std::deque<TPending>& batch, TPacker& packer);
    int Write(const TPending& pending);
    int Evict();

    std::uint64_t cap_;
    int pageLimit_ = 0;
    std::wstring folder_;
    TState state_ = TState::Closed;
    std::wstring news_;
    bool told_ = false;
    bool renewed_ = false;
    std::wstring knownFolder_; // with its backslash
    std::set<std::wstring> knownFiles_;
    std::unique_ptr<TLookups> lookups_;
    std::uint64_t lastTicket_ = 0;

    // The reader and its read, used by the lookups' threads and the window's.
    std::mutex readerLock_;
    TSqliteDatabase reader_;
    TSqliteDatabase::TStatement find_;
    TSqliteDatabase::TStatement folderFiles_;
    bool reading_ = false; // a read transaction is open for the lookups
    int lookupsInRead_ = 0;
    std::chrono::steady_clock::time_point readBegun_;

    // Shared with the writer thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<TPending> queue_;
    std::vector<std::vector<unsigned char>> spareCells_;
    bool stopping_ = false;
    bool flushing_ = false;
    bool writing_ = false;
    // Set by the writer or the lookups when they gave up, for the window's
    // thread to act on.
    int threadFailure_ = 0;
    std::string threadDetail_;

    TSqliteDatabase writer_;
    TSqliteDatabase::TStatement insert_;
    TSqliteDatabase::TStatement touch_;
    std::thread thread_;
};
