#pragma once

// The private channel between TSpi and the plug-in host (spihost.exe), which
// runs the plug-in in a process of its own. One request and its reply lie in
// a small shared block; an event says when each is ready. What does not fit
// there travels in sections: the names and bytes going in (made by TSpi and
// given to the host), and the decoded picture coming back (made by the host
// and taken by TSpi). Neither side trusts sizes the other wrote without
// checking them against what it mapped, and TSpi takes no reply but one to
// the request it sent last.

#include "Susie.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <windows.h>

// A kernel object's handle, closed with its owner.
struct TKernelHandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using TKernelHandle = std::unique_ptr<void, TKernelHandleCloser>;

enum class TSpiCall : std::uint32_t {
    // Releases the plug-in loaded before, then loads one. Data: the current
    // directory (UTF-16, with its NUL), the plug-in's file name (ANSI, with its NUL).
    Load,
    // Releases the plug-in.
    Free,
    // Number, Length; data: the caller's buffer; reply data: the buffer afterwards.
    GetPluginInfo,
    // Data: the file name (with its NUL), then the file's first 2 KB unless
    // FileHandle holds the host's duplicate of a file handle.
    IsSupported,
    // Length, Flag, Info; data: the file name (with its NUL) or the memory image.
    GetPictureInfo,
    // Length, Flag, Progress; data as for GetPictureInfo; reply data: the picture.
    GetPicture,
    // A file read into a picture as GetBitmap reads it: IsSupported on its
    // first 2 KB, then GetPicture; the host reads the file. Flag: whether the
    // plug-in gets the file on disk or in memory. Data: the file's exact name
    // (UTF-16, with its NUL), the name the plug-in is given (ANSI, with its
    // NUL: the path on disk, or a name for the file in memory). Reply data:
    // the picture. HasInfo: the plug-in then describes the file it decoded
    // with GetPictureInfo, into the reply's Info and Described.
    Decode,
    // GetPictureInfo of a file the host reads; Flag, Info and data as for Decode.
    Describe,
    // Decode with GetPreview in place of GetPicture: a picture for a thumbnail.
    Preview,
    // The answer of TSpi's progress callback, in Number.
    ProgressAnswer,
};

// Written by TSpi.
struct TSpiRequest {
    std::uint32_t Serial; // one more for each request sent, so that a reply names its request
    TSpiCall Call;
    std::int32_t Number;
    std::int32_t Length;
    std::uint32_t Flag;
    std::uint32_t FileHandle;  // IsSupported's handle form; 0 for its buffer form
    std::uint32_t Progress;    // non-zero: GetPicture gets a callback that asks TSpi's
    std::uint32_t HasInfo;     // GetPictureInfo, Describe: Info holds the caller's record
    SusiePictureInfo Info;
    std::uint32_t DataSection; // the host's handle of a new data section; 0: the last one
    std::uint32_t Parts[2];    // bytes of the data's two parts, one after the other
    // Decode: non-zero when the caller keeps the picture where the host puts
    // it, as a bitmap's pixels: no later reply goes into the reply's data section.
    std::uint32_t KeepsPicture;
};

enum class TSpiAnswer : std::uint32_t {
    Done,
    // GetPicture's progress callback was called with Numerator and Denominator.
    Progress,
};

// Bits of TSpiReply::Loaded.
constexpr std::uint32_t SpiModuleLoaded = 1;
constexpr std::uint32_t SpiHasGetPluginInfo = 2;
constexpr std::uint32_t SpiHasIsSupported = 4;
constexpr std::uint32_t SpiHasGetPictureInfo = 8;
constexpr std::uint32_t SpiHasGetPicture = 16;
constexpr std::uint32_t SpiHasGetPreview = 32;

// Written by the host.
struct TSpiReply {
    std::uint32_t Serial; // that of the last request the host read
    TSpiAnswer Answer;
    std::int32_t Result;
    std::int32_t Supported;  // Decode: IsSupported's answer
    std::int32_t Described;  // Decode with HasInfo: GetPictureInfo's result
    std::uint32_t Loaded;    // Load: SpiModuleLoaded and the entry points found
    SusiePictureInfo Info;   // GetPictureInfo's record; its hInfo is always null
    std::int32_t Numerator;
    std::int32_t Denominator;
    std::uint32_t DataSection; // the host's handle of a new data section; 0: the last one
    // Where the reply's data lie in the data section: the information block
    // (or GetPluginInfo's buffer) from 0, the pixel block from PixelOffset.
    std::uint32_t InfoSize;
    std::uint32_t PixelOffset;
    std::uint32_t PixelSize;
};

struct TSpiControl {
    TSpiRequest Request;
    TSpiReply Reply;
    // Written by TSpi: the serial of the last reply whose data section it
    // has a handle of its own of.
    volatile std::uint32_t SectionTaken;
};

// A section of shared memory and its view in this process.
class TSharedSection {
public:
    TSharedSection() = default;
    // Takes over a section handle of this process and maps the whole of it;
    // empty when it cannot be mapped.
    TSharedSection(HANDLE section, bool writable);
    TSharedSection(TSharedSection&& other) noexcept;
    TSharedSection& operator=(TSharedSection&& other) noexcept;
    TSharedSection(const TSharedSection&) = delete;
    TSharedSection& operator=(const TSharedSection&) = delete;
    ~TSharedSection();

    // A new section of at least size bytes; empty when there is no room.
    static TSharedSection Create(std::size_t size, bool inheritable = false);
    // A new section to take this one's place: of at least size bytes and half
    // again this one's size, rounded up to a multiple of step, so that ever
    // larger data make few new sections; empty when there is no room.
    TSharedSection Grown(std::size_t size, std::size_t step) const;

    bool Mapped() const { return bytes_ != nullptr; }
    HANDLE Handle() const { return handle_; }
    unsigned char* Bytes() const { return bytes_; }
    // What is mapped, whatever the other side claims the section holds.
    std::size_t Size() const { return size_; }
    // Whether [offset, offset + size) lies inside the view.
    bool Holds(std::size_t offset, std::size_t size) const;
    // Gives the handle up to the caller; the view stays while this lives.
    HANDLE HandOver() { return std::exchange(handle_, nullptr); }

private:
    void Release();

    HANDLE handle_ = nullptr;
    unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// The request and reply block that the control section holds.
inline TSpiControl& ControlOf(const TSharedSection& section) {
    return *reinterpret_cast<TSpiControl*>(section.Bytes());
}

// The host's command line: the four handles it inherits.
struct TSpiHostHandles {
    HANDLE Control = nullptr;
    HANDLE RequestReady = nullptr;
    HANDLE ReplyReady = nullptr;
    HANDLE Owner = nullptr; // the process of TSpi, which the host outlives by nothing
};

// The arguments after the program's name, and back.
std::wstring SpiHostArguments(const TSpiHostHandles& handles);
// False when the text is no such command line.
bool ParseSpiHostArguments(const char* text, TSpiHostHandles& handles);

// A handle value as it travels in a request or a reply.
inline std::uint32_t HandleValue(HANDLE handle) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}
inline HANDLE HandleOf(std::uint32_t value) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

// The largest picture the host hands over: the size a bitmap check accepts
// (64 Mi pixels of 32 bits) with room for its header and colour table.
constexpr std::size_t kSpiLargestData = (std::size_t(256) << 20) + (std::size_t(64) << 10);
