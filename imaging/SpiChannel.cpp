/*
 * Wraps a shared memory section so that its handle and view are released together, and turns the
 * host's four handles into command line text and back. Create and Grown both end in the mapping
 * constructor, which measures the view itself, and Holds checks ranges against that measured size.
 * A failure at any step yields an empty object, so callers test Mapped.
 */
#include "SpiChannel.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

TSharedSection::TSharedSection(HANDLE section, bool writable) : handle_(section) {
    if (!section)
        return;
    bytes_ = static_cast<unsigned char*>(
        MapViewOfFile(section, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0));
    MEMORY_BASIC_INFORMATION region{};
    // RegionSize counts whole pages, so Size can exceed the bytes asked for: with 4 KB pages, a
    // 100-byte section reports 4096.
    if (bytes_ && VirtualQuery(bytes_, &region, sizeof region) == sizeof region)
        size_ = region.RegionSize;
    else
        Release();
}

TSharedSection::TSharedSection(TSharedSection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

TSharedSection& TSharedSection::operator=(TSharedSection&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, nullptr);
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

TSharedSection::~TSharedSection() {
    Release();
}

void TSharedSection::Release() {
    if (bytes_)
        UnmapViewOfFile(bytes_);
    if (handle_)
        CloseHandle(handle_);
    // Cleared so that a second Release, such as the destructor's after a failed mapping, closes
    // nothing twice.
    handle_ = nullptr;
    bytes_ = nullptr;
    size_ = 0;
}

TSharedSection TSharedSection::Create(std::size_t size, bool inheritable) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, inheritable};
    const auto wanted = static_cast<unsigned long long>(size);
    const HANDLE section =
        CreateFileMappingW(INVALID_HANDLE_VALUE, &security, PAGE_READWRITE,
                           static_cast<DWORD>(wanted >> 32), static_cast<DWORD>(wanted), nullptr);
    return TSharedSection(section, true);
}

TSharedSection TSharedSection::Grown(std::size_t size, std::size_t step) const {
    // One step at least: a section of no bytes cannot be made.
    const std::size_t wanted = std::max({size, size_ + size_ / 2, step});
    if (wanted > SIZE_MAX - (step - 1))
        return TSharedSection();
    // With size 70000, size_ 65536 and step 65536, wanted is 98304 and the result 131072, two
    // steps.
    return Create((wanted + step - 1) / step * step);
}

bool TSharedSection::Holds(std::size_t offset, std::size_t size) const {
    // Subtracting after the first test cannot wrap, whereas offset + size could.
    return offset <= size_ && size <= size_ - offset;
}

std::wstring SpiHostArguments(const TSpiHostHandles& handles) {
    std::wstring text;
    for (HANDLE handle : {handles.Control, handles.RequestReady, handles.ReplyReady, handles.Owner})
        text += (text.empty() ? L"" : L" ") + std::to_wstring(HandleValue(handle));
    return text;
}

bool ParseSpiHostArguments(const char* text, TSpiHostHandles& handles) {
    // The order must match that in SpiHostArguments, as the numbers carry no labels.
    for (HANDLE* handle :
         {&handles.Control, &handles.RequestReady, &handles.ReplyReady, &handles.Owner}) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        if (end == text || value == 0)
            return false;
        *handle = HandleOf(static_cast<std::uint32_t>(value));
        // The next strtoul skips the separating space itself.
        text = end;
    }
    return *text == '\0';
}
