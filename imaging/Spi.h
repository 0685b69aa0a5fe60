#pragma once

#include "classes/Component.h"
#include "SpiHostProcess.h"
#include "SpiPicture.h"
#include "Susie.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TBitmap;

// Hosts one import plug-in at a time: loads the library by name, forwards
// the interface's four calls to it, and turns a picture it decodes into a
// bitmap. A call while no plug-in is loaded says so in a message box.
//
// The plug-in runs in a host process of its own (spihost.exe, beside the
// program), which lives while the plug-in is loaded: a plug-in that faults,
// hangs or corrupts memory ends that process, never this one. The call that
// met the fault fails as the plug-in's own failure would; the next call
// starts the host afresh.
class TSpi : public TComponent {
public:
    using PictureInfo = SusiePictureInfo;
    // Asked while a call waits for the plug-in, when messages arrive and now
    // and then; setting abandon gives the call up at once.
    using TWaitingEvent = std::function<void(TObject* sender, bool& abandon)>;

    explicit TSpi(TComponent* owner);
    ~TSpi() override;

    void LoadSpi(const std::string& fileName);
    void FreeSpi();
    // Starts the host ahead of a LoadSpi to come, so that its start overlaps
    // other work; FreeSpi ends it, loaded or not.
    bool StartHost();
    // Takes a host started elsewhere (TSpiHostProcess::StartNew) in place of
    // StartHost; null leaves LoadSpi to start one.
    void AdoptHost(std::unique_ptr<TSpiHostProcess> host) { FHost = std::move(host); }
    bool HasHost() const { return FHost != nullptr; }
    bool PluginLoaded() const { return (FLoaded & SpiModuleLoaded) != 0; }
    // The plug-in's file name as LoadSpi was given it last.
    const std::string& FileName() const { return FFileName; }

    int GetPluginInfo(int infono, char* buf, int buflen);
    int IsSupported(char* filename, unsigned long dw);
    int GetPictureInfo(char* buf, long len, unsigned int flag, PictureInfo* lpInfo);
    int GetPicture(char* buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                   SusieProgressCallback lpPrgressCallback, long lData);

    // The plug-in reads a file by its ANSI path only when that names exactly
    // this file; any other file is read by its exact name (in the host) and
    // handed over in memory, which every "00IN" plug-in accepts.

    // Decodes the file into the bitmap; 0 on success, else the plug-in's
    // error code. On failure the bitmap keeps what it held. On success
    // bitCount, when given, receives the decoded picture's bits per pixel.
    int GetBitmap(TBitmap* bitmap, const std::wstring& fileName, int* bitCount = nullptr);
    // Decodes the file as GetBitmap does, and leaves the checked picture
    // where the host put it; 0 on success, else the plug-in's error code.
    // The picture holds nothing unless it succeeds. Given a record, the
    // plug-in describes the file it decoded in the same exchange: the record
    // gets GetPictureInfo's answer, described its result (SPI_NO_FUNCTION
    // when it has none, and when the decode failed).
    int Decode(const std::wstring& fileName, TSpiPicture& picture, PictureInfo* info = nullptr,
               int* described = nullptr);
    // Decodes the file as Decode does, with the plug-in's optional GetPreview
    // in place of GetPicture: a picture for a thumbnail, which may be smaller.
    // A plug-in without it, that answers it with -1, or that faults or hangs
    // in it is not asked again while the program runs; its fault is not the
    // file's: the call returns SPI_NO_FUNCTION and LastFault stays None
    // (unless the call was abandoned), so that the caller decodes the file.
    // Given a record, the plug-in describes the file in the same exchange, as for Decode.
    int Preview(const std::wstring& fileName, TSpiPicture& picture, PictureInfo* info = nullptr,
                int* described = nullptr);
    // Whether Preview asks the plug-in.
    bool OffersPreviews() const;
    // From now on a plug-in that either host is not to ask for previews is
    // not asked by the other: hosts of the same listing.
    void SharePreviewRefusals(const TSpi& other) { FWithoutPreviews = other.FWithoutPreviews; }

    // Decode or Preview in two halves, so that several hosts decode at once,
    // or the caller works meanwhile. BeginDecode sends the request and
    // returns; DecodeEnded tells whether it has ended (answered, faulted, or
    // out of time), woken being the handle whose wait has just ended, if
    // any; AwaitDecode waits for its end as the call would; EndDecode gives
    // what the call would have given. Awaited adds the handles to wait on
    // while the decode runs, and AbandonDecode gives it up as the stop
    // command does. keepsPicture: the picture is to become a bitmap that
    // keeps the memory the host put it in (TSpiPicture::CopyTo).
    void BeginDecode(TSpiCall call, const std::wstring& fileName, const PictureInfo* info,
                     bool keepsPicture = false);
    bool DecodeEnded(HANDLE woken = nullptr);
    void AwaitDecode();
    int EndDecode(TSpiPicture& picture, PictureInfo* info, int* described);
    // The call of the decode begun last.
    TSpiCall DecodeCall() const { return FDecodeCall; }
    void Awaited(std::vector<HANDLE>& handles) const;
    void AbandonDecode();
    // Fills the record from the file; the plug-in's result.
    int GetPictureInfo(const std::wstring& fileName, PictureInfo* lpInfo);

    // The message of a call made while no plug-in is loaded.
    static void ReportNotLoaded(const char* function);

    // How the last call ended when the plug-in gave no answer.
    TSpiFault LastFault() const { return FLastFault; }
    // Milliseconds a call may wait for the plug-in's answer; longer counts as
    // a plug-in that hangs.
    DWORD Timeout() const { return FTimeout; }
    void SetTimeout(DWORD milliseconds) { FTimeout = milliseconds; }

    TWaitingEvent OnWaiting;

private:
    // The host for a call of the entry point; nullptr when the call cannot
    // be made, after saying so when no plug-in is loaded.
    TSpiHostProcess* HostFor(const char* function, std::uint32_t entryPoint);
    // The host with the plug-in loaded, started afresh after a fault or once
    // it has ended; nullptr when that fails.
    TSpiHostProcess* Host();
    // Releases the plug-in loaded, in its host unless that does not answer
    // within ReleaseTimeout, which then goes.
    void ReleasePlugin();
    // Loads FFileName into the running host; what it found (FLoaded's bits).
    std::uint32_t LoadIntoHost();
    // Sends the host's request and waits; false (the host gone) unless the plug-in answered.
    bool Answered(TSpiHostProcess& host, const TSpiWait& wait);
    TSpiWait Waiting();
    // A request of GetPictureInfo or GetPicture with their input; false when
    // it does not fit.
    static bool RequestInput(TSpiHostProcess& host, TSpiCall call, const char* buf, long len,
                             unsigned int flag);
    // A request about a file the host reads for the plug-in; false when it
    // does not fit.
    static bool RequestFile(TSpiHostProcess& host, TSpiCall call, const std::wstring& fileName);
    // Sends the host's request with the caller's record and hands the
    // plug-in's record back; GetPictureInfo's result.
    int AnswerRecord(TSpiHostProcess& host, PictureInfo* lpInfo);
    // The caller's record into the request, as the plug-in gets it.
    static void RequestRecord(TSpiHostProcess& host, const PictureInfo* lpInfo);
    // The plug-in's record of the reply into the caller's.
    static void TakeRecord(const TSpiHostProcess& host, PictureInfo* lpInfo);
    // What a call that met a fault returns in place of the plug-in's error.
    int FaultResult() const;
    // Decode and Preview: the call through the host, and its picture taken.
    int HandOut(TSpiCall call, const std::wstring& fileName, TSpiPicture& picture,
                PictureInfo* info, int* described);
    // The request of such a call, ready to be sent; SPI_SUCCESS, or the
    // result of a call that cannot be made.
    int PrepareDecode(TSpiCall call, const std::wstring& fileName, const PictureInfo* info,
                      bool keepsPicture = false);
    // The answer of such a call and its picture.
    int TakeDecoded(TSpiPicture& picture, PictureInfo* info, int* described);
    // A preview call's result as the caller sees it: a plug-in that has none
    // to give is not asked again, and its fault is not the file's.
    int PreviewEnded(int result);
    void DecodeOver(TSpiFault fault);
    bool Has(std::uint32_t entryPoint) const { return (FLoaded & entryPoint) != 0; }

    std::string FFileName;
    std::wstring FDirectory;     // the current directory when it was loaded
    std::uint32_t FLoaded = 0;   // SpiModuleLoaded and the entry points found
    std::unique_ptr<TSpiHostProcess> FHost;
    // Plug-ins not asked for previews again.
    std::shared_ptr<std::set<std::string>> FWithoutPreviews =
        std::make_shared<std::set<std::string>>();
    // The decode in two halves under way, and how it was prepared.
    bool FDecoding = false;
    int FPrepared = SPI_SUCCESS;
    TSpiCall FDecodeCall = TSpiCall::Decode;
    bool FKeepsPicture = false; // the decode prepared last keeps its picture
    TSpiFault FLastFault = TSpiFault::None;
    DWORD FTimeout = 30000;
    static constexpr DWORD ReleaseTimeout = 500; // milliseconds
};

namespace Spi {
void Register();
}
