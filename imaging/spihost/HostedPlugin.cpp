/*
 * Answers a request by calling the plug-in's exported functions and filling the channel's reply,
 * which Serve leaves for its caller to send. Load looks up the entry points that the other calls
 * use, and a missing one stays null. A decode reads the file, asks the plug-in whether it supports
 * it, fetches the picture and may then describe it. Pictures go through ReadPicture to
 * SendPicture, which sends the rows where they lie in the arena's section or copies them into the
 * reply.
 */
#include "HostedPlugin.h"
#include "GuardedBuffer.h"
#include "HostedFile.h"
#include "classes/ScopeExit.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The block a plug-in hands out for its picture's text, which no one reads.
void FreeTextBlock(SusiePictureInfo& info) {
    if (info.hInfo)
        LocalFree(info.hInfo);
    info.hInfo = nullptr;
}

// Called from inside the plug-in, which nothing may unwind through.
int WINAPI RelayProgress(int numerator, int denominator, long channel) noexcept {
    // The channel's address travels in the callback's long, which holds a pointer only in a 32-bit
    // build.
    return reinterpret_cast<THostChannel*>(channel)->AskProgress(numerator, denominator);
}

// The plug-in's file by its full path, so that the system's search order can
// put no other file of that name in its place; its own dependencies are then
// looked for beside it.
HMODULE LoadByFullPath(const std::string& fileName) {
    const std::wstring name = AnsiToWide(fileName);
    // Asked with no buffer, it counts the NUL; on success below it does not. For C:\a.spi that is
    // 9, then 8, and the resize cuts the NUL off.
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return nullptr;
    std::wstring path(length, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), length, path.data(), nullptr);
    // A result as long as the buffer or longer means the path did not fit, as when the current
    // directory changed between the calls.
    if (written == 0 || written >= length)
        return nullptr;
    path.resize(written);
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <class Entry> Entry EntryPoint(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}
} // namespace

void THostedPlugin::Serve() {
    try {
        switch (channel_.Request().Call) {
        case TSpiCall::Load:
            return Load();
        case TSpiCall::Free:
            return Free();
        case TSpiCall::GetPluginInfo:
            return GetPluginInfo();
        case TSpiCall::IsSupported:
            return IsSupported();
        case TSpiCall::GetPictureInfo:
            return GetPictureInfo();
        case TSpiCall::GetPicture:
            return GetPicture();
        case TSpiCall::Decode:
            return Decode(getPicture_);
        case TSpiCall::Preview:
            return Decode(getPreview_);
        case TSpiCall::Describe:
            return DescribeFile();
        case TSpiCall::ProgressAnswer:
            // Progress answers are taken inside AskProgress; one arriving here belongs to no
            // question and is answered as an error.
            break;
        }
        channel_.Reply().Result = SPI_OTHER_ERROR;
    } catch (const std::bad_alloc&) {
        // A failed allocation becomes an ordinary result, so that the host goes on to the next
        // request.
        channel_.Reply().Result = SPI_NO_MEMORY;
    }
}

void THostedPlugin::Load() {
    // The entry points of an earlier plug-in must not outlive it, even when the new one fails to
    // load.
    Free();
    const std::wstring directory = channel_.WideTextPart(0);
    // Set before the load, because a relative plug-in name is resolved against the current
    // directory.
    if (!directory.empty())
        SetCurrentDirectoryW(directory.c_str());
    module_ = LoadByFullPath(channel_.TextPart(1));
    TPictureArena::Hook(module_);
    getPluginInfo_ = EntryPoint<SusieGetPluginInfo>(module_, "GetPluginInfo");
    isSupported_ = EntryPoint<SusieIsSupported>(module_, "IsSupported");
    getPictureInfo_ = EntryPoint<SusieGetPictureInfo>(module_, "GetPictureInfo");
    getPicture_ = EntryPoint<SusieGetPicture>(module_, "GetPicture");
    getPreview_ = EntryPoint<SusieGetPreview>(module_, "GetPreview");
    // Tells the caller which functions exist; a module that lacks some of them still counts as
    // loaded.
    channel_.Reply().Loaded = (module_ ? SpiModuleLoaded : 0) |
                              (getPluginInfo_ ? SpiHasGetPluginInfo : 0) |
                              (isSupported_ ? SpiHasIsSupported : 0) |
                              (getPictureInfo_ ? SpiHasGetPictureInfo : 0) |
                              (getPicture_ ? SpiHasGetPicture : 0) |
                              (getPreview_ ? SpiHasGetPreview : 0);
}

void THostedPlugin::Free() {
    // Unloaded before the arena is reclaimed, as the plug-in's unload code may still touch its
    // blocks.
    if (module_)
        FreeLibrary(module_);
    arena_.Reclaim();
    module_ = nullptr;
    // These would point into unmapped code; as null they make later calls answer that the function
    // is missing.
    getPluginInfo_ = nullptr;
    isSupported_ = nullptr;
    getPictureInfo_ = nullptr;
    getPicture_ = nullptr;
    getPreview_ = nullptr;
}

void THostedPlugin::GetPluginInfo() {
    const TSpiRequest& request = channel_.Request();
    // A negative length makes an empty buffer here, though the plug-in is still given the number
    // as it came.
    const std::size_t length = request.Length > 0 ? static_cast<std::size_t>(request.Length) : 0;
    // The plug-in writes into a copy of the caller's buffer, which the
    // caller gets back whole.
    TGuardedBuffer buffer(length);
    unsigned char* answer = length ? channel_.ReplyData(length) : nullptr;
    if (!getPluginInfo_ || !buffer.Data() || (length && !answer))
        return;
    // If the caller sent 40 bytes for a length of 100, bytes 40 to 99 are zero, as fresh pages
    // are.
    if (length)
        std::memcpy(buffer.Data(), channel_.Part(0), std::min(length, channel_.PartSize(0)));
    channel_.Reply().Result = getPluginInfo_(request.Number, buffer.Data(), request.Length);
    if (length)
        std::memcpy(answer, buffer.Data(), length);
    // The text goes back as the reply's information block, with no pixels.
    channel_.Reply().InfoSize = static_cast<std::uint32_t>(length);
}

void THostedPlugin::IsSupported() {
    // The host's duplicate of TSpi's file handle is the host's to close.
    const TKernelHandle file(HandleOf(channel_.Request().FileHandle));
    if (!isSupported_)
        return;
    const std::string name = channel_.TextPart(0);
    // IsSupported takes either a file handle or the address of the file's first bytes in the same
    // argument.
    const DWORD_PTR dw = file ? reinterpret_cast<DWORD_PTR>(file.get())
                              : reinterpret_cast<DWORD_PTR>(channel_.Part(1));
    // An empty name part is passed as null, not as an empty string.
    channel_.Reply().Result = isSupported_(channel_.Part(0) ? name.c_str() : nullptr, dw);
}

LPCSTR THostedPlugin::Input() const {
    return reinterpret_cast<LPCSTR>(channel_.Part(0));
}

void THostedPlugin::GetPictureInfo() {
    Describe(Input(), channel_.Request().Length, channel_.Request().Flag);
}

void THostedPlugin::Describe(LPCSTR input, long length, unsigned int flag) {
    const TSpiRequest& request = channel_.Request();
    TSpiReply& reply = channel_.Reply();
    reply.Result = SPI_NO_FUNCTION;
    if (!getPictureInfo_)
        return;
    // The record as the caller holds it, whose text handle means nothing here.
    reply.Info = request.Info;
    reply.Info.hInfo = nullptr;
    // The plug-in works on the caller's values, so fields it leaves alone go back unchanged.
    reply.Result = getPictureInfo_(input, length, flag, request.HasInfo ? &reply.Info : nullptr);
    // hInfo was null before the call, so anything here was put there by the plug-in, whatever its
    // result.
    FreeTextBlock(reply.Info);
}

void THostedPlugin::GetPicture() {
    const TSpiRequest& request = channel_.Request();
    ReadPicture(getPicture_, Input(), request.Length, request.Flag, request.Progress != 0);
}

void THostedPlugin::ReadPicture(SusieGetPicture handOut, LPCSTR input, long length,
                                unsigned int flag, bool relayProgress) {
    TSpiReply& reply = channel_.Reply();
    reply.Result = SPI_NO_FUNCTION;
    if (!handOut)
        return;
    HLOCAL info = nullptr;
    HLOCAL pixels = nullptr;
    // Armed only when the caller keeps the picture.
    arena_.Arm(channel_.Request().KeepsPicture != 0);
    // Runs after SendPicture, which still needs the arena, and also when an allocation throws on
    // the way.
    const TScopeExit disarm([this] { arena_.Arm(false); });
    reply.Result = handOut(input, length, flag, &info, &pixels,
                               relayProgress ? RelayProgress : nullptr,
                               relayProgress ? reinterpret_cast<long>(&channel_) : 0);
    // A decode that succeeded can still end as SPI_NO_MEMORY when its picture finds no room in the
    // reply.
    if (reply.Result == SPI_SUCCESS)
        reply.Result = SendPicture(info, pixels);
}

void THostedPlugin::Decode(SusieGetPicture handOut) {
    TSpiReply& reply = channel_.Reply();
    THostedFile file(channel_);
    // The head is wanted even for a file on disk, because IsSupported is asked about it next.
    if (!file.Read(true)) {
        reply.Result = SPI_FILE_READ_ERROR;
        return;
    }
    // A plug-in without IsSupported is refused as well, so no file reaches it unasked.
    if (!isSupported_ ||
        isSupported_(file.Name(), reinterpret_cast<DWORD_PTR>(file.Head())) == 0) {
        reply.Result = SPI_NOT_SUPPORT;
        return;
    }
    ReadPicture(handOut, file.Buffer(), file.Length(), file.Flag(), false);
    // Described after the decode, in the same exchange: some plug-ins answer
    // from the picture they have just decoded.
    if (reply.Result != SPI_SUCCESS || !channel_.Request().HasInfo)
        return;
    // Describe writes its own result into reply.Result, so the decode's is put aside and restored.
    // A picture that decoded but could not be described thus stays a success, with the failure in
    // Described.
    const int decoded = reply.Result;
    Describe(file.Buffer(), file.Length(), file.Flag());
    reply.Described = reply.Result;
    reply.Result = decoded;
}

void THostedPlugin::DescribeFile() {
    THostedFile file(channel_);
    if (!file.Read(false)) {
        channel_.Reply().Result = SPI_FILE_READ_ERROR;
        return;
    }
    Describe(file.Buffer(), file.Length(), file.Flag());
}

// Returns where the pixels start in the section, or 0 when they have to be copied.
std::size_t THostedPlugin::SendInPlace(const TPictureBlocks& blocks) {
    // Tested before GiveUp, so that the section is not taken when the information block would run
    // into the pixels.
    if (blocks.InfoSize() > TPictureArena::HeaderRoom)
        return 0;
    TSharedSection rows = arena_.GiveUp(blocks.Pixels());
    if (!rows.Mapped())
        return 0;
    channel_.ReplyIn(std::move(rows));
    return TPictureArena::HeaderRoom;
}

int THostedPlugin::SendPicture(HLOCAL info, HLOCAL pixels) {
    // sent_ keeps the blocks beyond this call, instead of freeing them on return.
    const TPictureBlocks& blocks = sent_.emplace(info, pixels, TPictureArena::Functions());
    const std::size_t inPlace = SendInPlace(blocks);
    // When copied, the pixels start at the next multiple of 16: a block of 1064 bytes puts them at
    // 1072.
    const std::size_t pixelOffset = inPlace ? inPlace : (blocks.InfoSize() + 15) / 16 * 16;
    // Subtracting from the limit avoids a sum that could wrap; the first test keeps the difference
    // from going below zero.
    if (pixelOffset > kSpiLargestData || blocks.PixelSize() > kSpiLargestData - pixelOffset)
        return SPI_NO_MEMORY;
    unsigned char* data = channel_.ReplyData(pixelOffset + blocks.PixelSize());
    if (!data)
        return SPI_NO_MEMORY;
    // For rows sent in place, this fills the room in front of them.
    if (blocks.Info())
        std::memcpy(data, blocks.Info(), blocks.InfoSize());
    if (blocks.Pixels() && !inPlace)
        std::memcpy(data + pixelOffset, blocks.Pixels(), blocks.PixelSize());
    TSpiReply& reply = channel_.Reply();
    // The sizes are set only once the data are in place. After a failure they stay 0, and Send
    // hands no section over.
    reply.InfoSize = static_cast<std::uint32_t>(blocks.InfoSize());
    reply.PixelOffset = static_cast<std::uint32_t>(pixelOffset);
    reply.PixelSize = static_cast<std::uint32_t>(blocks.PixelSize());
    return SPI_SUCCESS;
}
