#pragma once

#include "HostChannel.h"
#include "PictureArena.h"
#include "PictureBlocks.h"
#include "Susie.h"
#include <optional>

// The plug-in library the host has loaded, and the calls it serves for TSpi.
class THostedPlugin {
public:
    explicit THostedPlugin(THostChannel& channel) : channel_(channel), arena_(channel) {}
    THostedPlugin(const THostedPlugin&) = delete;
    THostedPlugin& operator=(const THostedPlugin&) = delete;

    // Answers the channel's request into its reply.
    void Serve();
    // Frees the picture the reply copied, once the reply is on its way: a
    // large picture takes milliseconds to free, which TSpi need not wait for.
    void ReplySent() { sent_.reset(); }

private:
    void Load();
    void Free();
    void GetPluginInfo();
    void IsSupported();
    void GetPictureInfo();
    void GetPicture();
    // IsSupported on the file's head, then the call that hands its picture out.
    void Decode(SusieGetPicture handOut);
    void DescribeFile();
    // GetPictureInfo with the request's record.
    void Describe(LPCSTR input, long length, unsigned int flag);
    // GetPicture, its progress relayed to TSpi or not, and its picture sent.
    void ReadPicture(SusieGetPicture handOut, LPCSTR input, long length, unsigned int flag,
                     bool relayProgress);
    // The plug-in's picture into the reply's data; the blocks are kept until
    // the reply is sent.
    int SendPicture(HLOCAL info, HLOCAL pixels);
    // The rows where the plug-in wrote them, the header before them; the
    // offset of the rows in the reply's data, 0 when they are elsewhere.
    std::size_t SendInPlace(const TPictureBlocks& blocks);
    // The request's first part as GetPictureInfo and GetPicture take it.
    LPCSTR Input() const;

    THostChannel& channel_;
    TPictureArena arena_;
    HMODULE module_ = nullptr;
    SusieGetPluginInfo getPluginInfo_ = nullptr;
    SusieIsSupported isSupported_ = nullptr;
    SusieGetPictureInfo getPictureInfo_ = nullptr;
    SusieGetPicture getPicture_ = nullptr;
    SusieGetPreview getPreview_ = nullptr;
    std::optional<TPictureBlocks> sent_;
};
