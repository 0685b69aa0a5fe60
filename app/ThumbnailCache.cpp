/*
 * Keeps thumbnails in memory in front of an optional store. Look draws from memory or asks the
 * store and hands out a ticket; Take fetches that answer later and copies it into memory; Keep
 * reads a finished cell's pixels and passes them to both. Entries sit in a list ordered by last
 * use, the map points into that list, and each entry owns one fixed-size place in a block, so the
 * three change together. Cells in memory share one size.
 */
#include "ThumbnailCache.h"
#include "graphics/Bitmap.h"
#include "ThumbnailStore.h"
#include <cstring>
#include <tuple>

namespace {
const int PlacesPerBlock = 64;

// The cell's pixels as a 24-bit top-down bitmap: what GetDIBits gives and
// SetDIBits takes back unchanged.
BITMAPINFO RowsOf(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

std::size_t RowsBytes(int width, int height) {
    // Rows are padded to four bytes: a width of 50 takes 150 bytes and so 152, a width of 96
    // exactly 288.
    return static_cast<std::size_t>((width * 3 + 3) / 4 * 4) * static_cast<std::size_t>(height);
}

bool DrawRows(TBitmap& cell, const unsigned char* rows) {
    BITMAPINFO info = RowsOf(cell.Width(), cell.Height());
    return SetDIBits(cell.Canvas().Handle(), cell.Handle(), 0, static_cast<UINT>(cell.Height()),
                     rows, &info, DIB_RGB_COLORS) != 0;
}
} // namespace

bool TThumbnailCache::TKey::operator<(const TKey& other) const {
    return std::tie(path, size, written, entry, plugin, pluginSize, pluginWritten) <
           std::tie(other.path, other.size, other.written, other.entry, other.plugin,
                    other.pluginSize, other.pluginWritten);
}

void TThumbnailCache::TBlockFree::operator()(unsigned char* block) const {
    // MEM_RELEASE needs size 0 and the very address that VirtualAlloc gave, so a block is freed
    // only whole.
    VirtualFree(block, 0, MEM_RELEASE);
}

std::size_t TThumbnailCache::PlaceBytes() const {
    return RowsBytes(width_, height_);
}

std::size_t TThumbnailCache::BlockBytes() const {
    return PlaceBytes() * PlacesPerBlock;
}

void TThumbnailCache::BeginListing() {
    // Entries stamped with an earlier number may now be evicted by FreePlace.
    ++listing_;
    if (store_)
        store_->BeginListing();
}

void TThumbnailCache::EndListing() {
    if (store_)
        store_->EndListing();
}

bool TThumbnailCache::Look(const TKey& key, TBitmap& cell, TFacts& facts, std::uint64_t& ticket) {
    ticket = 0;
    const auto found = index_.find(key);
    // Stored rows fit only a cell of the cache's own size; for another size the store is asked
    // instead.
    if (found != index_.end() && cell.Width() == width_ && cell.Height() == height_) {
        const TEntries::iterator entry = found->second;
        if (!DrawRows(cell, entry->pixels))
            return false;
        facts = entry->facts;
        entry->listing = listing_;
        // Splicing moves the node without copying it, so the iterator held in index_ stays valid.
        entries_.splice(entries_.begin(), entries_, entry);
        return true;
    }
    if (store_)
        ticket = store_->Ask(key, cell.Width(), cell.Height());
    return false;
}

bool TThumbnailCache::Answered(std::uint64_t ticket) {
    // Without a store there is nothing to wait for, and Take then gives NotKept at once.
    return !store_ || store_->Answered(ticket);
}

TThumbnailCache::TAnswer TThumbnailCache::Take(std::uint64_t ticket, const TKey& key, TBitmap& cell,
                                               TFacts& facts, const std::function<bool()>& abandon) {
    if (!store_)
        return TAnswer::NotKept;
    // The store drops untaken answers to earlier tickets here, so tickets are to be taken in the
    // order asked.
    const TAnswer answer = store_->Take(ticket, rows_, facts, abandon);
    if (answer != TAnswer::Kept)
        return answer;
    if (!DrawRows(cell, rows_.data()))
        return TAnswer::NotKept;
    KeepRows(key, cell.Width(), cell.Height(), rows_.data(), facts);
    return TAnswer::Kept;
}

void TThumbnailCache::Keep(const TKey& key, TBitmap& cell, const TFacts& facts) {
    rows_.resize(RowsBytes(cell.Width(), cell.Height()));
    // GDI may still hold drawing calls in its batch; they must reach the bitmap before its bits
    // are read.
    GdiFlush();
    BITMAPINFO info = RowsOf(cell.Width(), cell.Height());
    if (!GetDIBits(cell.Canvas().Handle(), cell.Handle(), 0, static_cast<UINT>(cell.Height()),
                   rows_.data(), &info, DIB_RGB_COLORS))
        return;
    KeepRows(key, cell.Width(), cell.Height(), rows_.data(), facts);
    if (store_)
        store_->Store(key, cell.Width(), cell.Height(), rows_.data(), facts);
}

void TThumbnailCache::KeepRows(const TKey& key, int width, int height, const unsigned char* rows,
                               const TFacts& facts) {
    // The size may change only while no block exists, as the places in a block are cut for the old
    // one.
    if (entries_.empty() && blocks_.empty()) {
        width_ = width;
        height_ = height;
    }
    if (width != width_ || height != height_ || BlockBytes() > capacity_)
        return;
    const auto known = index_.find(key);
    // The old entry goes first, so a key never has two entries and its place can be used again
    // straight away.
    if (known != index_.end())
        Forget(known->second);
    unsigned char* pixels = FreePlace();
    if (!pixels)
        return;
    std::memcpy(pixels, rows, PlaceBytes());
    entries_.push_front(TEntry{key, facts, pixels, listing_});
    index_[key] = entries_.begin();
}

// A free place; a new block while there is room for one, else the place of
// the thumbnail used longest ago, unless the listing under way used it.
unsigned char* TThumbnailCache::FreePlace() {
    // With 96 x 96 cells a place is 27,648 bytes and a block 1,769,472, so 64 MB holds 37 blocks,
    // or 2,368 thumbnails.
    if (freePlaces_.empty() && (blocks_.size() + 1) * BlockBytes() <= capacity_) {
        auto* block = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, BlockBytes(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (block) {
            blocks_.emplace_back(block);
            // Pushed from last to first, so that pop_back hands out the block's places in rising
            // order.
            for (int i = PlacesPerBlock - 1; i >= 0; --i)
                freePlaces_.push_back(block + i * PlaceBytes());
        }
    }
    // Each use stamps an entry and moves it to the front, so if the last one belongs to this
    // listing, all do and none may go.
    if (freePlaces_.empty() && !entries_.empty() && entries_.back().listing != listing_)
        Forget(std::prev(entries_.end()));
    if (freePlaces_.empty())
        return nullptr;
    unsigned char* place = freePlaces_.back();
    freePlaces_.pop_back();
    return place;
}

// With entries and blocks both gone, the next KeepRows may take a new cell size. The store keeps
// what it has.
void TThumbnailCache::Clear() {
    index_.clear();
    entries_.clear();
    freePlaces_.clear();
    blocks_.clear();
}

void TThumbnailCache::Forget(TEntries::iterator entry) {
    freePlaces_.push_back(entry->pixels);
    index_.erase(entry->key);
    // Erased last, since the two lines above still read the place and the key from the entry.
    entries_.erase(entry);
}
