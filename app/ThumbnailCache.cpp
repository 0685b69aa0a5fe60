#include "ThumbnailCache.h"
#include "graphics/Bitmap.h"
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
} // namespace

bool TThumbnailCache::TKey::operator<(const TKey& other) const {
    return std::tie(path, size, written, entry, plugin) <
           std::tie(other.path, other.size, other.written, other.entry, other.plugin);
}

void TThumbnailCache::TBlockFree::operator()(unsigned char* block) const {
    VirtualFree(block, 0, MEM_RELEASE);
}

std::size_t TThumbnailCache::PlaceBytes() const {
    return static_cast<std::size_t>((width_ * 3 + 3) / 4 * 4) * static_cast<std::size_t>(height_);
}

std::size_t TThumbnailCache::BlockBytes() const {
    return PlaceBytes() * PlacesPerBlock;
}

bool TThumbnailCache::Find(const TKey& key, TBitmap& cell, TFacts& facts) {
    const auto found = index_.find(key);
    if (found == index_.end() || cell.Width() != width_ || cell.Height() != height_)
        return false;
    const TEntries::iterator entry = found->second;
    BITMAPINFO rows = RowsOf(width_, height_);
    if (!SetDIBits(cell.Canvas().Handle(), cell.Handle(), 0, static_cast<UINT>(height_),
                   entry->pixels, &rows, DIB_RGB_COLORS))
        return false;
    facts = entry->facts;
    entries_.splice(entries_.begin(), entries_, entry);
    return true;
}

void TThumbnailCache::Keep(const TKey& key, TBitmap& cell, const TFacts& facts) {
    if (entries_.empty() && blocks_.empty()) {
        width_ = cell.Width();
        height_ = cell.Height();
    }
    if (cell.Width() != width_ || cell.Height() != height_ || BlockBytes() > capacity_)
        return;
    const auto known = index_.find(key);
    if (known != index_.end())
        Forget(known->second);
    unsigned char* pixels = FreePlace();
    if (!pixels)
        return;
    GdiFlush();
    BITMAPINFO rows = RowsOf(width_, height_);
    if (!GetDIBits(cell.Canvas().Handle(), cell.Handle(), 0, static_cast<UINT>(height_), pixels,
                   &rows, DIB_RGB_COLORS)) {
        freePlaces_.push_back(pixels);
        return;
    }
    entries_.push_front(TEntry{key, facts, pixels});
    index_[key] = entries_.begin();
}

// A free place; a new block while there is room for one, else the place of
// the thumbnail used longest ago.
unsigned char* TThumbnailCache::FreePlace() {
    if (freePlaces_.empty() && (blocks_.size() + 1) * BlockBytes() <= capacity_) {
        auto* block = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, BlockBytes(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (block) {
            blocks_.emplace_back(block);
            for (int i = PlacesPerBlock - 1; i >= 0; --i)
                freePlaces_.push_back(block + i * PlaceBytes());
        }
    }
    if (freePlaces_.empty() && !entries_.empty())
        Forget(std::prev(entries_.end()));
    if (freePlaces_.empty())
        return nullptr;
    unsigned char* place = freePlaces_.back();
    freePlaces_.pop_back();
    return place;
}

void TThumbnailCache::Clear() {
    index_.clear();
    entries_.clear();
    freePlaces_.clear();
    blocks_.clear();
}

void TThumbnailCache::Forget(TEntries::iterator entry) {
    freePlaces_.push_back(entry->pixels);
    index_.erase(entry->key);
    entries_.erase(entry);
}
