/*
 * Checks that a folder listed again shows the same rows and thumbnails while reading as few files
 * as possible. The window tests list a folder, change files, the plug-in or the store, list again,
 * then compare the list and count the GetPicture lines in the plug-in's log. A listing repeated in
 * one window can use the cache in memory; one in a remade window has just the database on disk to
 * draw on. Two tests drive the cache class alone, to pin down what it drops when full. The
 * parameterized tests damage, lock or close the store and expect a right list all the same.
 */
#include "DialogAnswerer.h"
#include "BitmapSamples.h"
#include "graphics/Bitmap.h"
#include "MessagePump.h"
#include "PostedCall.h"
#include "ScanFixture.h"
#include "SqliteDatabase.h"
#include "ThumbnailCache.h"
#include "ThumbnailStore.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {
// The thumbnail the cache holds in memory for the file.
bool InMemory(TThumbnailCache& cache, const TThumbnailCache::TKey& key, TBitmap& cell,
              TThumbnailCache::TFacts& facts) {
    // The ticket is dropped: these tests ask solely whether the cache has the thumbnail at the
    // moment of the call.
    std::uint64_t ticket = 0;
    return cache.Look(key, cell, facts, ticket);
}

// Fixture for listings repeated in one window. Its helpers copy the list into plain vectors, so
// that a later listing can be compared with an earlier one after the list control has been
// refilled.
struct Revisit : testing::Test, ScanFixture {
    // Every pixel of each thumbnail, in list order.
    std::vector<std::vector<COLORREF>> Thumbnails() {
        std::vector<std::vector<COLORREF>> all;
        for (int i = 0; i < window->ListView1->ItemCount(); ++i) {
            TBitmap copy;
            Thumbnail(window->ListView1->Items(i)->ImageIndex(), copy);
            std::vector<COLORREF> pixels;
            // Steps by three both ways, so a cell of 96 by 96 gives 32 * 32 = 1024 values.
            for (int y = 0; y < copy.Height(); y += 3)
                for (int x = 0; x < copy.Width(); x += 3)
                    pixels.push_back(copy.Pixel(x, y));
            all.push_back(pixels);
        }
        return all;
    }

    // The caption comes first, so SubItem(n) is found at row[n + 1]; the tests read the picture's
    // size from row[4], which is SubItem(3).
    std::vector<std::vector<std::string>> Texts() {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < window->ListView1->ItemCount(); ++i) {
            TListItem* item = window->ListView1->Items(i);
            std::vector<std::string> row{item->Caption()};
            for (int column = 0; column < item->SubItemCount(); ++column)
                row.push_back(item->SubItem(column));
            rows.push_back(row);
        }
        return rows;
    }

    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // prefix. The name may stand anywhere in the line and its case counts: a name that is part of
    // another is counted for both, and "ONE.png" does not match "one.png".
    int Decodes(const TestPlugin& plugin, const std::string& name) {
        int count = 0;
        for (const std::string& line : plugin.Log())
            count += line.rfind("GetPicture ", 0) == 0 && line.find(name) != std::string::npos;
        return count;
    }

    // Moves the time of last writing on from its present value and leaves contents, size and the
    // other two times as they are. The file must exist.
    static void SetWritten(const std::string& path, int secondsLater) {
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        FILETIME written{};
        GetFileTime(file, nullptr, nullptr, &written);
        ULARGE_INTEGER time{{written.dwLowDateTime, written.dwHighDateTime}};
        // A FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second, so 5 seconds add
        // 50,000,000. The sum is made in 64 bits to carry from the low half into the high one.
        time.QuadPart += 10'000'000ULL * secondsLater;
        written = {time.LowPart, time.HighPart};
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }
};
} // namespace

// Lists one folder three times: at first, unchanged, and after three of its five files changed. A
// file counts as changed by its size or by its time alone, and the unchanged ones must keep their
// old answers.
TEST_F(Revisit, AFolderListedAgainShowsTheSameAndReadsOnlyTheFilesThatChanged) {
    TestPlugin& plugin =
        Plugin("png.spi", {{"filter", "*.png"}, {"width", "20"}, {"height", "10"}, {"color", "ff0000"}});
    Picture("same.png", {1});
    Picture("resized.png", {2});
    const std::string touched = Picture("touched.png", {3});
    const std::string bitmap = Bitmap("redrawn.bmp", 7, 5, 0x0000FF);
    Bitmap("kept.bmp", 6, 4, 0x00FF00);
    MakeWindow();
    ChooseEntry("");
    Select(pictures);
    const auto texts = Texts();
    const auto thumbnails = Thumbnails();
    // Stops here if files are missing, since two short or empty lists could compare equal below.
    ASSERT_EQ(texts.size(), 5u);

    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(Thumbnails(), thumbnails);

    // The plug-in would now answer otherwise: only files read again show it.
    plugin.SetAnswers({{"filter", "*.png"}, {"width", "30"}, {"height", "10"}, {"color", "00ff00"}});
    plugin.ClearLog();
    Picture("resized.png", {2, 2});
    // Same bytes and same size as before; the time alone must cause the new reading.
    SetWritten(touched, 5);
    Bitmap("redrawn.bmp", 9, 5, 0x0000FF);
    SetWritten(bitmap, 5);
    window->mnuView_readClick(nullptr);
    // The log was cleared before this listing, so the counts are of this listing alone.
    EXPECT_EQ(Decodes(plugin, "same.png"), 0);
    EXPECT_EQ(Decodes(plugin, "resized.png"), 1);
    EXPECT_EQ(Decodes(plugin, "touched.png"), 1);
    // Keyed by caption, so the checks do not depend on the order of the list.
    std::map<std::string, std::string> sizes;
    for (const auto& row : Texts())
        sizes[row[0]] = row[4];
    // The old width of 20 shows that the kept thumbnail was used: a new reading would have given
    // 30.
    EXPECT_EQ(sizes["same.png"], "20 * 10");
    EXPECT_EQ(sizes["resized.png"], "30 * 10");
    EXPECT_EQ(sizes["touched.png"], "30 * 10");
    EXPECT_EQ(sizes["redrawn.bmp"], "9 * 5");
    EXPECT_EQ(sizes["kept.bmp"], "6 * 4");
}

// Both plug-ins take *.png, so the chosen one decides who reads the file. The two counts are
// added, so the test need not know which entry of the box belongs to which plug-in: one reading
// for the first choice, a second for the other, and none on going back.
TEST_F(Revisit, AFileReadUnderAnotherPluginIsReadAgain) {
    TestPlugin& first = Plugin("first.spi", {{"filter", "*.png"}, {"width", "20"}});
    TestPlugin& second = Plugin("second.spi", {{"filter", "*.png"}, {"width", "40"}});
    Picture("picture.png", {1});
    MakeWindow();
    window->ComboBox1->SetItemIndex(1);
    Select(pictures);
    window->ComboBox1->SetItemIndex(2);
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Decodes(first, "picture.png") + Decodes(second, "picture.png"), 2);
    window->ComboBox1->SetItemIndex(1);
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(Decodes(first, "picture.png") + Decodes(second, "picture.png"), 2)
        << "each plug-in's reading is kept";
}

// Fills the cache to the last place, then adds one more. The keys a, b and 0 to 125 make 128
// thumbnails, two full blocks; c is the 129th and needs the place of another.
TEST(ThumbnailCache, PastItsSizeTheThumbnailUsedLongestAgoGoesFirst) {
    TBitmap cell;
    cell.SetSize(96, 96);
    // Two blocks of 64 thumbnails each.
    const std::size_t block = (96 * 3 + 3) / 4 * 4 * 96 * 64;
    TThumbnailCache cache(2 * block);
    auto key = [](const wchar_t* name) {
        return TThumbnailCache::TKey{name, 1, 2, "*.png", "png.spi"};
    };
    const TThumbnailCache::TFacts facts{true, 20, 10, {}};
    cache.Keep(key(L"a"), cell, facts);
    cache.Keep(key(L"b"), cell, facts);
    for (int i = 0; i < 126; ++i)
        cache.Keep(key(std::to_wstring(i).c_str()), cell, facts);
    TThumbnailCache::TFacts found;
    EXPECT_TRUE(InMemory(cache, key(L"a"), cell, found));
    // Starts a new listing, so that what was kept before it may be dropped. Within one listing a
    // full cache holds on to what it has, as the next test shows.
    cache.BeginListing();
    // Using a again leaves b as the one used longest ago, though a was kept first.
    EXPECT_TRUE(InMemory(cache, key(L"a"), cell, found));
    cache.Keep(key(L"c"), cell, facts);
    EXPECT_TRUE(InMemory(cache, key(L"a"), cell, found));
    EXPECT_FALSE(InMemory(cache, key(L"b"), cell, found)) << "used longest ago";
    EXPECT_TRUE(InMemory(cache, key(L"c"), cell, found));
    EXPECT_TRUE(InMemory(cache, key(L"125"), cell, found));
    // The dropped thumbnail's place is used again, so the cache stays at two blocks.
    EXPECT_EQ(cache.Bytes(), 2 * block);
    EXPECT_FALSE(InMemory(cache, TThumbnailCache::TKey{L"a", 1, 3, "*.png", "png.spi"}, cell, found))
        << "another time is another file";
    // The failed lookup just above leaves the facts of the last hit in place.
    EXPECT_EQ(found.width, 20);
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_FALSE(InMemory(cache, key(L"a"), cell, found));
}

// Dropping the oldest would be useless here. With 300 files and 128 places, a first visit would
// end holding 172 to 299, and the second would miss 0, drop 172 for it, and go on missing to the
// end. Keeping 0 to 127 instead gives 128 hits on the second visit.
TEST(ThumbnailCache, AListingLargerThanTheCacheKeepsItsFirstThumbnails) {
    TBitmap cell;
    cell.SetSize(96, 96);
    const std::size_t block = (96 * 3 + 3) / 4 * 4 * 96 * 64;
    TThumbnailCache cache(2 * block);
    auto key = [](int i) {
        return TThumbnailCache::TKey{std::to_wstring(i), 1, 2, "*.bmp", ""};
    };
    const TThumbnailCache::TFacts facts{true, 20, 10, {}};
    for (int visit = 0; visit < 2; ++visit) {
        cache.BeginListing();
        int found = 0;
        for (int i = 0; i < 300; ++i) {
            TThumbnailCache::TFacts kept;
            if (InMemory(cache, key(i), cell, kept))
                ++found;
            else
                cache.Keep(key(i), cell, facts);
        }
        // The second visit finds 0 to 127 and offers the other 172 again, which must not push out
        // those in use.
        EXPECT_EQ(found, visit == 0 ? 0 : 128) << "visit " << visit;
    }
    TThumbnailCache::TFacts kept;
    EXPECT_TRUE(InMemory(cache, key(0), cell, kept));
    EXPECT_FALSE(InMemory(cache, key(299), cell, kept));
}

namespace {
const std::map<std::string, std::string> PngAnswers{
    {"filter", "*.png"}, {"width", "20"}, {"height", "10"}, {"color", "ff0000"}};

// Fixture for what outlasts a window. RemakeWindow ends the cache in memory, while the files, the
// plug-in and the database stay, so a thumbnail shown later without a decode came from the store.
struct Restart : Revisit {
    // Null until ListOnce or the test itself sets it; AllDecodes needs it set.
    TestPlugin* plugin = nullptr;

    // Three pictures of the plug-in and a bitmap, listed once.
    void ListOnce() {
        plugin = &Plugin("png.spi", PngAnswers);
        Picture("one.png", {1});
        Picture("two.png", {2});
        Picture("three.png", {3});
        Bitmap("four.bmp", 7, 5, 0x0000FF);
        MakeWindow();
        ChooseEntry("");
        Select(pictures);
    }

    // Counts decodes by the plug-in. Bitmaps do not match its filter and add nothing, so after
    // ListOnce a full reading counts 3, not 4.
    int AllDecodes() {
        int count = 0;
        for (const std::string& line : plugin->Log())
            count += line.rfind("GetPicture ", 0) == 0;
        return count;
    }

    // The same database under a wide and a narrow path, as the helpers that open it take one or
    // the other.
    std::wstring Database() const { return cacheFolder + L"\\Thumbnails.db"; }
    std::string AnsiDatabase() const { return temp.PathOf("cache\\Thumbnails.db"); }
    // Pages the store may use, as on a volume with no room; 0: as many as the volume has.
    int limitPages = 0;
};
} // namespace

// The decode count speaks for the three plug-in pictures alone; the bitmap is covered by comparing
// rows and pixels.
TEST_F(Restart, AFolderListedByANewWindowReadsNoFileAndShowsTheSame) {
    ListOnce();
    const auto texts = Texts();
    const auto thumbnails = Thumbnails();
    ASSERT_EQ(texts.size(), 4u);
    RemakeWindow();
    plugin->ClearLog();
    ChooseEntry("");
    Select(pictures);
    EXPECT_EQ(AllDecodes(), 0);
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(Thumbnails(), thumbnails);
}

// The file's presence stands for the store being open: it must be missing right after the window
// is made and appear while messages are pumped, with no folder listed.
TEST_F(Restart, TheStoreIsOpenedOnceTheNewWindowIsIdleNotByTheFirstListing) {
    MakeWindow();
    const auto there = [this] {
        return GetFileAttributesW(Database().c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    EXPECT_FALSE(there()) << "not while the window is made";
    EXPECT_TRUE(PumpUntil(there));
}

// First one picture gets another time, and it alone is decoded again, now 30 wide. Then the
// plug-in's own file gets another time, and its three pictures are decoded although none of them
// changed.
TEST_F(Restart, AChangedFileOrPluginIsReadAgain) {
    ListOnce();
    RemakeWindow();
    plugin->SetAnswers({{"filter", "*.png"}, {"width", "30"}, {"height", "10"}});
    plugin->ClearLog();
    SetWritten(pictures + "\\two.png", 5);
    ChooseEntry("");
    Select(pictures);
    EXPECT_EQ(Decodes(*plugin, "two.png"), 1);
    EXPECT_EQ(AllDecodes(), 1);
    std::map<std::string, std::string> sizes;
    for (const auto& row : Texts())
        sizes[row[0]] = row[4];
    EXPECT_EQ(sizes["one.png"], "20 * 10");
    EXPECT_EQ(sizes["two.png"], "30 * 10");

    RemakeWindow();
    plugin->ClearLog();
    SetWritten(plugin->Path(), 5);
    ChooseEntry("");
    Select(pictures);
    EXPECT_EQ(AllDecodes(), 3) << "a plug-in with another time is another plug-in";
}

namespace {
// A bitmap of noise, whose thumbnail compresses as little as a photo's.
std::vector<unsigned char> NoiseBitmap(int width, int height, std::uint32_t seed) {
    BitmapSample sample;
    sample.Width = width;
    sample.Height = height;
    sample.Pattern = [seed](int x, int y) {
        std::uint32_t h = seed * 2654435761u ^ static_cast<std::uint32_t>(x * 40503 + y * 9973);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return (h ^ (h >> 15)) & 0xFFFFFFu;
    };
    return MakeBitmapFile(sample);
}
} // namespace

TEST_F(Restart, KeptFilesAmongChangedOnesShowWhatReadingEveryFileShows) {
    // More files than the store looks up ahead, every third changed and new
    // ones between: the others come from the store while these go, in the
    // folder's order, to the bitmaps' thread and to the plug-in's hosts. The
    // bitmaps are noise, their cells as large as photos', which several
    // threads look up at once.
    const int files = static_cast<int>(TThumbnailStore::LookupsAhead) + 8;
    const auto png = [](int i) { return "p" + std::to_string(i) + ".png"; };
    const auto bmp = [](int i) { return "b" + std::to_string(i) + ".bmp"; };
    std::map<std::string, std::string> answers{{"filter", "*.png"}, {"height", "10"}};
    for (int i = 0; i < files; ++i) {
        answers["width@" + png(i)] = std::to_string(10 + i);
        Picture(png(i), {1});
        Picture(bmp(i), NoiseBitmap(100 + i, 96, static_cast<std::uint32_t>(i)));
    }
    plugin = &Plugin("png.spi", answers);
    const auto list = [this] {
        window->ReadAheadHosts = 3;
        ChooseEntry("");
        Select(pictures);
    };
    MakeWindow();
    list();
    int read = 0;
    // Counts the pictures the plug-in must decode after the restart: those changed here and those
    // new below. With 72 files of each kind, say, the first loop gives 24 and the second 18, so
    // read is 42.
    for (int i = 0; i < files; i += 3, ++read) {
        answers["width@" + png(i)] = std::to_string(200 + i);
        Picture(png(i), {1, 2});
        Picture(bmp(i), NoiseBitmap(200 + i, 96, 1000u + static_cast<std::uint32_t>(i)));
    }
    // New files, which the store is not asked for, come between.
    for (int i = 1; i < files; i += 4, ++read) {
        Picture("new" + png(i), {3});
        Bitmap("new" + bmp(i), 5, 30 + i, 0x00FF00u + static_cast<std::uint32_t>(i));
    }
    plugin->SetAnswers(answers);
    RemakeWindow();
    plugin->ClearLog();
    list();
    EXPECT_EQ(AllDecodes(), read);
    const auto texts = Texts();
    const auto thumbnails = Thumbnails();
    // The second loop runs (files + 2) / 4 times, once for 1, 5, 9 and so on. With 72 files that
    // is 18, and 2 * (72 + 18) = 180 rows.
    ASSERT_EQ(texts.size(), 2u * (files + (files + 2) / 4));
    std::map<std::string, std::string> sizes;
    for (const auto& row : texts)
        sizes[row[0]] = row[4];
    // Picture 1 was left alone and keeps 10 + 1; picture 3 was changed and shows 200 + 3.
    EXPECT_EQ(sizes[png(1)], "11 * 10");
    EXPECT_EQ(sizes[png(3)], "203 * 10");
    // Expects the last bitmap unchanged, which holds while files - 1 is not a multiple of 3: with
    // 72 files, 71 is skipped by the loop that changes them.
    EXPECT_EQ(sizes[bmp(files - 1)], std::to_string(100 + files - 1) + " * 96");

    // With the cache emptied, the same window reads the whole folder, and that list is the measure
    // for the mixed one above.
    window->mnuOption_cache_emptyClick(nullptr);
    window->mnuView_readClick(nullptr);
    // The log was not cleared in between, so this is a running total: with 72 files, 42 from
    // before and 72 + 18 now.
    EXPECT_EQ(AllDecodes(), read + files + (files + 2) / 4);
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(Thumbnails(), thumbnails);
}

// Two ways to lose the kept thumbnails, each ending in three decodes: the option turned off, which
// must last into the next window, and the option on again but the store emptied.
TEST_F(Restart, TheStoreTurnedOffOrEmptiedReadsEveryFileAgain) {
    ListOnce();
    window->mnuOption_cacheClick(nullptr);
    EXPECT_FALSE(window->mnuOption_cache->Checked());
    // Starts at 1 so that the 0 expected below can only come from the registry.
    DWORD setting = 1;
    EXPECT_TRUE(ReadRegistryDword("Software\\Zelk\\Tessaline", "ThumbnailCache", setting));
    EXPECT_EQ(setting, 0u);
    RemakeWindow();
    EXPECT_FALSE(window->mnuOption_cache->Checked()) << "the setting lasts";
    plugin->ClearLog();
    ChooseEntry("");
    Select(pictures);
    EXPECT_EQ(AllDecodes(), 3);

    window->mnuOption_cacheClick(nullptr);
    RemakeWindow();
    EXPECT_TRUE(window->mnuOption_cache->Checked());
    window->mnuOption_cache_emptyClick(nullptr);
    plugin->ClearLog();
    ChooseEntry("");
    Select(pictures);
    EXPECT_EQ(AllDecodes(), 3);
}

// The new name differs from the old in case alone, and renaming keeps contents and time of
// writing. One decode shows that the key tells case apart and that the other two pictures still
// come from the store.
TEST_F(Restart, ThePathIsTheWholeKey) {
    ListOnce();
    RemakeWindow();
    // The same bytes, size and time under another name are another file.
    const std::string renamed = pictures + "\\ONE.png.tmp";
    MoveFileA((pictures + "\\one.png").c_str(), renamed.c_str());
    MoveFileA(renamed.c_str(), (pictures + "\\ONE.png").c_str());
    plugin->ClearLog();
    ChooseEntry("");
    Select(pictures);
    EXPECT_EQ(Decodes(*plugin, "ONE.png"), 1);
    EXPECT_EQ(AllDecodes(), 1);
}

namespace {
// What another program holds of the database while the test runs.
struct Holder {
    TSqliteDatabase database;
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Holder() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

struct Damage {
    const char* name;
    // Leaves the database damaged; the holder may keep it locked.
    void (*make)(Restart& test, Holder& holder);
    // Part of the text that the one message box must show.
    const char* says;
    // Whether the store sets the bad file aside and starts a new one. False where the file itself
    // is sound or cannot be made larger.
    bool madeAnew;
};

// GoogleTest finds this by the type's namespace and names the case in its messages instead of
// printing the bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

// Replaces the whole file, so shorter contents leave no old end behind. It shares the file with no
// one, so whoever wrote the database must have closed it first, as FillStore has on return.
void WriteFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A database of a few hundred noisy thumbnails, closed as a run leaves it.
void FillStore(const std::wstring& folder) {
    TThumbnailStore store;
    store.SetFolder(folder);
    std::vector<unsigned char> rows((96 * 3 + 3) / 4 * 4 * 96);
    std::uint32_t noise = 1;
    for (int i = 0; i < 200; ++i) {
        for (unsigned char& byte : rows)
            byte = static_cast<unsigned char>((noise = noise * 1103515245u + 12345u) >> 24);
        store.Store({L"C:\\pictures\\" + std::to_wstring(i), 1, 2, "*.png", "png.spi"}, 96, 96,
                    rows.data(), {true, 20, 10, {}});
    }
}

class DamagedStore : public Restart, public testing::WithParamInterface<Damage> {};
} // namespace

// Whatever is wrong with the store, three listings must show the right names and sizes, and the
// user must be told once, not once a listing. The damage is done before the window exists, so the
// window meets it when it first opens the store.
TEST_P(DamagedStore, ListsEveryFileRightAndSaysSoOnce) {
    const Damage& damage = GetParam();
    Holder holder;
    CreateDirectoryW(cacheFolder.c_str(), nullptr);
    damage.make(*this, holder);
    plugin = &Plugin("png.spi", PngAnswers);
    for (const char* name : {"one.png", "two.png", "three.png"})
        Picture(name, {1});
    DialogAnswerer boxes(IDOK, "", 2, 60000);
    MakeWindow();
    // Has to wait for the window, so the damage just leaves the number in limitPages; it is 0
    // except for NoRoom.
    window->ThumbnailStore.LimitPages(limitPages);
    ChooseEntry("");
    for (int listing = 0; listing < 3; ++listing) {
        if (listing == 0)
            Select(pictures);
        else
            window->mnuView_readClick(nullptr);
        // What the writer met shows by the next listing.
        window->ThumbnailStore.Flush();
        std::vector<std::string> captions = Captions();
        std::sort(captions.begin(), captions.end());
        EXPECT_EQ(captions, (std::vector<std::string>{"one.png", "three.png", "two.png"}));
        EXPECT_EQ(Column(3), (std::vector<std::string>(3, "20 * 10"))) << "listing " << listing;
    }
    // The answerer is stopped and waited for before its count and text are read.
    boxes.Stop();
    boxes.Wait();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_NE(boxes.Text().find(damage.says), std::string::npos) << boxes.Text();
    if (damage.madeAnew) {
        // The bad file is kept beside the new one, with .damaged added to its name.
        EXPECT_TRUE(GetFileAttributesW((Database() + L".damaged").c_str()) !=
                    INVALID_FILE_ATTRIBUTES);
        RemakeWindow();
        plugin->ClearLog();
        ChooseEntry("");
        Select(pictures);
        EXPECT_EQ(AllDecodes(), 0) << "the new database keeps what is read";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedStore,
    testing::Values(
        Damage{"Garbage",
               [](Restart& test, Holder&) {
                   std::vector<unsigned char> bytes(10000);
                   // The first byte comes out as 0, while an SQLite file begins with the text
                   // "SQLite format 3", so the file is not a database from its start.
                   for (std::size_t i = 0; i < bytes.size(); ++i)
                       bytes[i] = static_cast<unsigned char>(i * 7919 >> 3);
                   WriteFileBytes(test.Database(), bytes);
               },
               "壊れていた", true},
        Damage{"Truncated",
               [](Restart& test, Holder&) {
                   FillStore(test.cacheFolder);
                   std::vector<unsigned char> bytes = FileBytes(test.AnsiDatabase());
                   // Makes sure enough is left to cut: from 40,001 bytes the next line would keep
                   // 16,384. A failure leaves this function alone; the test itself goes on.
                   ASSERT_GT(bytes.size(), 40000u);
                   // Halves the size and rounds down to a multiple of 4096, as 1,000,000 to
                   // 499,712. The file still starts as a proper database but lacks pages that it
                   // refers to.
                   bytes.resize(bytes.size() / 2 / 4096 * 4096);
                   WriteFileBytes(test.Database(), bytes);
               },
               "壊れていた", true},
        Damage{"AnotherSchema",
               [](Restart& test, Holder& holder) {
                   // A sound SQLite file, closed again and not locked, whose table has the
                   // expected name but other columns. It must be treated like a damaged one.
                   holder.database.Open(test.Database(), 0);
                   holder.database.Execute("CREATE TABLE thumbnails (name TEXT, picture BLOB)");
                   holder.database.Close();
               },
               "壊れていた", true},
        Damage{"LockedByAnother",
               [](Restart& test, Holder& holder) {
                   FillStore(test.cacheFolder);
                   holder.database.Open(test.Database(), 0);
                   // The transaction is left open on purpose: the lock lasts as long as the
                   // holder's connection, and the deletion is not committed.
                   holder.database.Execute("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"
                                  " DELETE FROM thumbnails WHERE rowid = 1");
               },
               "ほかのプログラムが使用中", false},
        Damage{"ReadOnly",
               // Another program lets it be read only, as a read-only file does.
               [](Restart& test, Holder& holder) {
                   FillStore(test.cacheFolder);
                   // Sharing for reading alone makes a later open that asks to write fail, while
                   // one that just reads succeeds.
                   holder.file = CreateFileW(test.Database().c_str(), GENERIC_READ,
                                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
               },
               "書き込みできません", false},
        Damage{"NoRoom",
               [](Restart& test, Holder&) {
                   // Makes no file. SQLite's first page holds its schema, and a table needs a
                   // further page for its root, so one page has no room for it.
                   test.limitPages = 1;
               },
               "ディスクに空きがありません", false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
// What closes or empties the store while a listing takes thumbnails from it.
struct StoreChange {
    const char* name;
    void (*make)(TMainWindow& window);
};

void PrintTo(const StoreChange& change, std::ostream* out) {
    *out << change.name;
}

class StoreChangedMidway : public Restart, public testing::WithParamInterface<StoreChange> {};
} // namespace

// Fills the store with a first listing, then lists again in a new window and changes the store
// partway. The rows already shown, those under way and those still to come must together equal the
// first listing.
TEST_P(StoreChangedMidway, TheListingGoesOnAndShowsEveryFileAsBefore) {
    // More files than are looked up ahead.
    const int files = 200;
    std::uint32_t noise = 1;
    BitmapSample sample;
    sample.Width = sample.Height = 96;
    // A photo's kind of cell: smooth, with noise in its low bits.
    sample.Pattern = [&noise](int x, int y) {
        noise = noise * 1103515245u + 12345u;
        const std::uint32_t grain = noise >> 16;
        // Three groups of four bits from the grain go to the three colour bytes. At x 10, y 20
        // with grain 0x123 they are 33, 22 and 41, which gives 0x291621.
        return ((x + y + (grain & 15)) & 0xFF) | ((2 * x + (grain >> 4 & 15)) & 0xFF) << 8 |
               ((2 * y + (grain >> 8 & 15)) & 0xFF) << 16;
    };
    // The noise runs on from one file to the next, so the files differ in grain and a thumbnail
    // shown in the wrong row can be noticed.
    for (int i = 0; i < files; ++i)
        Picture("b" + std::to_string(i) + ".bmp", MakeBitmapFile(sample));
    MakeWindow();
    ChooseEntry("*.BMP");
    Select(pictures);
    const auto texts = Texts();
    const auto thumbnails = Thumbnails();
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(files));
    RemakeWindow();
    ChooseEntry("*.BMP");
    // The listing's first look at its messages comes after its first row,
    // the lookups of the next files asked.
    const StoreChange& change = GetParam();
    // Stays -1 if the posted call does not run, which fails the first check after the listing.
    int rowsBefore = -1;
    // Posted before Select, so that it waits in the queue until the listing itself handles
    // messages. It refers to locals of the test and so must run before the test ends.
    PostCall([&] {
        rowsBefore = window->ListView1->ItemCount();
        change.make(*window);
    });
    Select(pictures);
    EXPECT_GT(rowsBefore, 0);
    // Together with the check above, proves that the change came in the middle: some rows were
    // shown, but not the whole folder.
    EXPECT_LT(rowsBefore, files);
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(Thumbnails(), thumbnails);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoreChangedMidway,
    testing::Values(StoreChange{"Emptied",
                                [](TMainWindow& window) { window.mnuOption_cache_emptyClick(nullptr); }},
                    // As the registry clean-up does once the user agrees.
                    StoreChange{"Removed", [](TMainWindow& window) { window.ThumbnailStore.Remove(); }},
                    // As the menu does, without its setting in the registry.
                    StoreChange{"NoLongerUsed",
                                [](TMainWindow& window) { window.Thumbnails.UseStore(nullptr); }}),
    [](const auto& info) { return std::string(info.param.name); });
