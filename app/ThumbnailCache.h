#pragma once

#include "Spi.h"
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TThumbnailStore;

// The thumbnails and picture facts of files listed before in this session,
// so that a folder listed again reads only the files that changed. A file is
// the same when its exact path, size and last-write time are, and it was read
// under the same filter entry and plug-in (its name, size and time). Kept in
// memory, and in a store on disk when there is one, which is asked for what
// memory lacks. Past a fixed size the thumbnails used longest ago go first,
// but never those of the listing under way: a folder larger than the cache
// keeps its first thumbnails instead of losing each before it is reached.
class TThumbnailCache {
public:
    struct TKey {
        std::wstring path;
        std::uint64_t size = 0;
        std::uint64_t written = 0;
        std::string entry;
        std::string plugin;
        std::uint64_t pluginSize = 0;
        std::uint64_t pluginWritten = 0;

        bool operator<(const TKey& other) const;
    };

    // What reading the file gave, beside its thumbnail.
    struct TFacts {
        bool decoded = false;
        int width = 0;
        int height = 0;
        TSpi::PictureInfo info{};
    };

    // About 64 MB of 96 x 96 thumbnails.
    static const std::size_t DefaultBytes = 64u * 1024 * 1024;

    explicit TThumbnailCache(std::size_t bytes = DefaultBytes) : capacity_(bytes) {}

    // Null: memory only.
    void UseStore(TThumbnailStore* store) { store_ = store; }
    TThumbnailStore* Store() const { return store_; }
    // What is found or kept from now on belongs to a new listing, until it ends.
    void BeginListing();
    void EndListing();

    enum class TAnswer { Kept, NotKept, Abandoned };

    // The thumbnail of a file kept in memory, drawn into the cell, and its
    // facts; else the store is asked for it, ticket the ask (0: nothing to ask).
    bool Look(const TKey& key, TBitmap& cell, TFacts& facts, std::uint64_t& ticket);
    bool Answered(std::uint64_t ticket);
    // The store's answer to an ask, drawn into the cell and kept in memory too.
    TAnswer Take(std::uint64_t ticket, const TKey& key, TBitmap& cell, TFacts& facts,
                 const std::function<bool()>& abandon);
    void Keep(const TKey& key, TBitmap& cell, const TFacts& facts);
    void Clear();
    // The memory that the thumbnails' pixels take.
    std::size_t Bytes() const { return blocks_.size() * BlockBytes(); }

private:
    struct TEntry {
        TKey key;
        TFacts facts;
        unsigned char* pixels; // a place in one of the blocks
        unsigned listing;      // the last listing that used it
    };
    using TEntries = std::list<TEntry>;
    // Pixels go into blocks of many places, taken from the system and given
    // back whole: thumbnails coming and going leave no holes in the heap.
    struct TBlockFree {
        void operator()(unsigned char* block) const;
    };
    using TBlock = std::unique_ptr<unsigned char, TBlockFree>;

    std::size_t PlaceBytes() const;
    std::size_t BlockBytes() const;
    // Keeps the rows in memory only.
    void KeepRows(const TKey& key, int width, int height, const unsigned char* rows,
                  const TFacts& facts);
    unsigned char* FreePlace();
    void Forget(TEntries::iterator entry);

    std::size_t capacity_;
    TThumbnailStore* store_ = nullptr;
    unsigned listing_ = 0;
    int width_ = 0; // the cells' size, taken from the first one kept
    int height_ = 0;
    std::vector<TBlock> blocks_;
    std::vector<unsigned char*> freePlaces_;
    TEntries entries_; // most recently used first
    std::map<TKey, TEntries::iterator> index_;
    // A cell's rows on their way between the bitmap, memory and the store:
    // one buffer for all, as a new one for each file is a large block that
    // the heap searches for.
    std::vector<unsigned char> rows_;
};
