/*
 * Checks a thumbnail store that keeps its cells in an SQLite database below a temporary folder.
 * The tests hand cells to Store, let Flush or the store's destructor bring them to the database,
 * and look them up again through Found or its yes-or-no form Has. What a lookup sees belongs to
 * its listing: BeginListing moves on to newer rows, and EndListing lets go of the database's log.
 * Some tests open the same database a second time, to measure it, to lock it or to see whether the
 * store still holds it.
 */
#include "SqliteDatabase.h"
#include "TempFolder.h"
#include "ThumbnailStore.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {
const int Side = 96;
// Rows of three bytes a pixel, rounded up to a multiple of four: 96 * 3 = 288 needs no filling, so
// a cell has 288 * 96 = 27648 bytes.
const std::size_t RowsBytes = (Side * 3 + 3) / 4 * 4 * Side;

// What the store answers for the file, asked and taken at once.
bool Found(TThumbnailStore& store, const TThumbnailCache::TKey& key, int width, int height,
           std::vector<unsigned char>& rows, TThumbnailCache::TFacts& facts) {
    // Ticket 0 means there is no answer to fetch, so Take is not called for it and the file counts
    // as not found.
    const std::uint64_t ticket = store.Ask(key, width, height);
    return ticket != 0 &&
           store.Take(ticket, rows, facts, nullptr) == TThumbnailCache::TAnswer::Kept;
}

struct Store : testing::Test {
    TempFolder temp;
    // Built from temp, so it has to stay declared below it: members are initialised in the order
    // of their declaration.
    std::wstring folder = temp.PathOf(L"cache");
    // Carried on from one call of NoisyRows to the next, so two cells of a test differ, while a
    // new fixture starts at 1 again and repeats the same bytes.
    std::uint32_t noise = 1;

    // Rows that no compression makes smaller.
    std::vector<unsigned char> NoisyRows(std::size_t bytes = RowsBytes) {
        std::vector<unsigned char> rows(bytes);
        // The top eight bits are taken because the low bits of such a generator repeat after a
        // short period, which a compressor could use.
        for (unsigned char& byte : rows)
            byte = static_cast<unsigned char>((noise = noise * 1103515245u + 12345u) >> 24);
        return rows;
    }

    static TThumbnailCache::TKey Key(int i) {
        // The same number gives an equal key, so one store can look up what another was given.
        return {L"C:\\pictures\\" + std::to_wstring(i) + L".png", 100, 200, "*.png", "png.spi"};
    }

    static bool Has(TThumbnailStore& store, int i) {
        std::vector<unsigned char> rows;
        TThumbnailCache::TFacts facts;
        return Found(store, Key(i), Side, Side, rows, facts);
    }
};
} // namespace

TEST_F(Store, GivesBackTheRowsAndFactsItWasGiven) {
    const std::vector<unsigned char> rows = NoisyRows();
    TThumbnailCache::TFacts facts{true, 1234, 567, {}};
    facts.info.colorDepth = 24;
    {
        // There is no Flush in this block: the cell has to be in the database once the destructor
        // is done, since the second store reads it from there.
        TThumbnailStore store;
        store.SetFolder(folder);
        store.Store(Key(1), Side, Side, rows.data(), facts);
    }
    TThumbnailStore store;
    store.SetFolder(folder);
    std::vector<unsigned char> found;
    TThumbnailCache::TFacts foundFacts;
    ASSERT_TRUE(Found(store, Key(1), Side, Side, found, foundFacts));
    EXPECT_EQ(found, rows);
    EXPECT_EQ(foundFacts.width, 1234);
    EXPECT_EQ(foundFacts.height, 567);
    EXPECT_EQ(foundFacts.info.colorDepth, 24);
    TThumbnailCache::TKey other = Key(1);
    // Differs from the stored entry in case only, so the comparison has to be exact.
    other.entry = "*.PNG";
    EXPECT_FALSE(Found(store, other, Side, Side, found, foundFacts)) << "another entry";
    other = Key(1);
    other.pluginSize = 1;
    EXPECT_FALSE(Found(store, other, Side, Side, found, foundFacts)) << "another plug-in";
    EXPECT_FALSE(Found(store, Key(1), Side, Side / 2, found, foundFacts)) << "another cell";
    EXPECT_EQ(store.TakeNews(), L"");
}

// A row's last bytes, up to its end on four bytes, are kept too.
TEST_F(Store, CellsOfEveryWidthComeBackExactly) {
    const int height = 3;
    // The filling differs: a row of width 1 has 3 bytes and one more to reach 4, width 2 has 6 and
    // two more, and 97 and 98 do the same at 291 and 294 bytes. NoisyRows fills these bytes with
    // noise too, so losing them shows.
    const std::vector<int> widths{1, 2, 5, 6, 97, 98};
    std::vector<std::vector<unsigned char>> cells;
    TThumbnailStore store;
    store.SetFolder(folder);
    for (int width : widths) {
        cells.push_back(NoisyRows((width * 3 + 3) / 4 * 4 * height));
        store.Store(Key(width), width, height, cells.back().data(), {true, width, height, {}});
    }
    store.Flush();
    for (std::size_t i = 0; i < widths.size(); ++i) {
        std::vector<unsigned char> found;
        TThumbnailCache::TFacts facts;
        ASSERT_TRUE(Found(store, Key(widths[i]), widths[i], height, found, facts)) << widths[i];
        EXPECT_EQ(found, cells[i]) << widths[i];
    }
}

TEST_F(Store, PastItsCapTheEntriesUsedLongestAgoGo) {
    // Room for 18 cells at most, as 524288 / 27648 is just under 19. The 100 cells stored below
    // need over five times that, so old ones have to go.
    const std::uint64_t cap = 512 * 1024;
    {
        TThumbnailStore store(cap);
        store.SetFolder(folder);
        for (int i = 0; i < 100; ++i) {
            store.Store(Key(i), Side, Side, NoisyRows().data(), {true, 20, 10, {}});
            // Each its own time.
            store.Flush();
        }
        EXPECT_FALSE(Has(store, 0));
        EXPECT_TRUE(Has(store, 99));
    }
    TSqliteDatabase database;
    ASSERT_EQ(database.Open(folder + L"\\Thumbnails.db", 1000), 0);
    std::int64_t pageSize = 0, pages = 0, free = 0, entries = 0;
    database.QueryInteger("PRAGMA page_size", pageSize);
    database.QueryInteger("PRAGMA page_count", pages);
    database.QueryInteger("PRAGMA freelist_count", free);
    database.QueryInteger("SELECT count(*) FROM thumbnails", entries);
    // Deleting rows leaves free pages in the file, so only the pages in use are held against the
    // cap.
    EXPECT_LE(static_cast<std::uint64_t>((pages - free) * pageSize), cap);
    // The bounds are loose on purpose: too few entries would mean that far more was dropped than
    // the cap asks for.
    EXPECT_GT(entries, 5);
    EXPECT_LT(entries, 30);
}

TEST_F(Store, TwoStoresShareOneDatabase) {
    TThumbnailStore first, second;
    first.SetFolder(folder);
    second.SetFolder(folder);
    // This lookup comes before the first store writes, so the second goes on seeing the database
    // without that cell until its next BeginListing.
    EXPECT_FALSE(Has(second, 1));
    first.Store(Key(1), Side, Side, NoisyRows().data(), {true, 20, 10, {}});
    first.Flush();
    second.Store(Key(2), Side, Side, NoisyRows().data(), {true, 20, 10, {}});
    second.Flush();
    EXPECT_FALSE(Has(second, 1)) << "what the other wrote shows from the next listing on";
    second.BeginListing();
    EXPECT_TRUE(Has(second, 1));
    // The first store has looked up nothing so far, so it finds the other's cell without a
    // BeginListing.
    EXPECT_TRUE(Has(first, 2));
    EXPECT_EQ(first.TakeNews() + second.TakeNews(), L"");
}

TEST_F(Store, CellsKeptOutByAnotherWriterGoInAfterIt) {
    TThumbnailStore store;
    store.SetFolder(folder);
    EXPECT_FALSE(Has(store, 1));
    TSqliteDatabase other;
    ASSERT_EQ(other.Open(store.DatabasePath(), 1000), 0);
    // Takes SQLite's write lock at once rather than at the first write, so the store cannot write
    // until the COMMIT.
    ASSERT_EQ(other.Execute("BEGIN IMMEDIATE"), 0);
    const std::vector<unsigned char> rows = NoisyRows();
    store.Store(Key(1), Side, Side, rows.data(), {true, 20, 10, {}});
    store.Store(Key(2), Side, Side, rows.data(), {true, 20, 10, {}});
    // Flush needs a thread of its own, because this one has to send the COMMIT that ends its wait.
    std::thread flush([&store] { store.Flush(); });
    // The other program writes for several of the store's busy waits (100 ms each).
    Sleep(500);
    EXPECT_EQ(other.Execute("COMMIT"), 0);
    flush.join();
    store.BeginListing();
    std::vector<unsigned char> found;
    TThumbnailCache::TFacts facts;
    ASSERT_TRUE(Found(store, Key(1), Side, Side, found, facts));
    EXPECT_EQ(found, rows);
    EXPECT_TRUE(Has(store, 2));
    EXPECT_EQ(store.TakeNews(), L"");
}

TEST_F(Store, EmptiedItFindsNothingAndRemovedItsFolderIsGone) {
    TThumbnailStore store;
    store.SetFolder(folder);
    store.Store(Key(1), Side, Side, NoisyRows().data(), {true, 20, 10, {}});
    store.Flush();
    ASSERT_TRUE(Has(store, 1));
    // Emptying drops the cells but leaves the store in use; the lookup after it has to work and
    // find nothing.
    EXPECT_TRUE(store.Empty());
    EXPECT_FALSE(Has(store, 1));
    store.Remove();
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(store.TakeNews(), L"");
}

// A listing's lookups read in one transaction; once it ends, nothing of the
// store keeps another program from emptying the writers' log.
TEST_F(Store, ALookupHoldsTheLogOnlyUntilItsListingEnds) {
    TThumbnailStore store;
    store.SetFolder(folder);
    store.Store(Key(1), Side, Side, NoisyRows().data(), {true, 20, 10, {}});
    store.Flush();
    TSqliteDatabase other;
    ASSERT_EQ(other.Open(store.DatabasePath(), 50), 0);
    const auto logHeld = [&other] {
        std::int64_t busy = -1;
        other.QueryInteger("PRAGMA wal_checkpoint(TRUNCATE)", busy);
        return busy;
    };
    store.BeginListing();
    ASSERT_TRUE(Has(store, 1));
    EXPECT_EQ(logHeld(), 1) << "the listing's read is open";
    // With a write-ahead log a writer need not wait for an open read, so this cell goes in while
    // the listing still reads the older state.
    store.Store(Key(2), Side, Side, NoisyRows().data(), {true, 20, 10, {}});
    store.Flush();
    store.EndListing();
    EXPECT_EQ(logHeld(), 0);
    store.BeginListing();
    EXPECT_TRUE(Has(store, 2)) << "a new listing reads what was written since";
    store.EndListing();
    EXPECT_EQ(logHeld(), 0);
}
