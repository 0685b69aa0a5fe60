// A plug-in host that lies. It speaks the channel of SpiChannel.h as
// spihost.exe does, loads no plug-in and decodes every file to a small
// picture of its own, and breaks the channel's rules as the name of the
// "plug-in" it is asked to load says: "lie:Call" tells the lie and the call
// it is told in, from the second request of that call on; the first is
// answered honestly.
//
//   stale          the reply to the request before, signalled again unwritten
//   info-beyond    the information block said to reach past the data section
//   rows-beyond    the rows said to reach past it
//   offset-beyond  the rows said to begin past it
//   no-section     a data section that is a handle of another kind
//   progress       a progress question first, to a call that asked for none
//   short-rows     a header that describes more rows than come with it
//   short-header   an information block shorter than its header
//   late           the reply a good while after the caller's time limit
//   exit           no reply: the host ends when the request comes
#include "SpiChannel.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <windows.h>

namespace {
const std::size_t SectionSize = std::size_t(64) << 10;
const DWORD LateBy = 5000; // milliseconds; the tests give calls far less
const int PictureSide = 2;

class TLyingHost {
public:
    explicit TLyingHost(const TSpiHostHandles& handles)
        : control_(handles.Control, true), requestReady_(handles.RequestReady),
          replyReady_(handles.ReplyReady), owner_(handles.Owner),
          replyData_(TSharedSection::Create(SectionSize)) {}

    bool Open() const { return control_.Size() >= sizeof(TSpiControl) && replyData_.Mapped(); }

    void Run() {
        while (NextRequest())
            Serve();
    }

private:
    bool NextRequest() {
        const HANDLE waited[] = {requestReady_.get(), owner_.get()};
        if (WaitForMultipleObjects(2, waited, FALSE, INFINITE) != WAIT_OBJECT_0)
            return false;
        std::memcpy(&request_, &ControlOf(control_).Request, sizeof request_);
        if (request_.DataSection)
            requestData_ = TSharedSection(HandleOf(request_.DataSection), false);
        return true;
    }

    const unsigned char* Part(int index) const {
        return requestData_.Bytes() + (index == 0 ? 0 : request_.Parts[0]);
    }

    void Serve() {
        TSpiReply reply{};
        switch (request_.Call) {
        case TSpiCall::Load:
            lie_ = std::string(reinterpret_cast<const char*>(Part(1)),
                               strnlen(reinterpret_cast<const char*>(Part(1)), request_.Parts[1]));
            reply.Loaded = SpiModuleLoaded | SpiHasGetPluginInfo | SpiHasIsSupported |
                           SpiHasGetPictureInfo | SpiHasGetPicture;
            return Send(reply);
        case TSpiCall::GetPluginInfo:
            return Deliver("GetPluginInfo", PluginInfo(reply));
        case TSpiCall::Decode:
            return Deliver("Decode", Picture(reply));
        default:
            reply.Result = SPI_NO_FUNCTION;
            return Send(reply);
        }
    }

    // The answers of a plug-in that reads "*.lie" files.
    TSpiReply& PluginInfo(TSpiReply& reply) {
        static const char* const answers[] = {"00IN", "lying host", "*.lie", "Lies"};
        const std::size_t length = request_.Length > 0 ? request_.Length : 0;
        const bool known = request_.Number >= 0 && request_.Number < 4;
        const std::string text = known ? answers[request_.Number] : "";
        std::memset(replyData_.Bytes(), 0, length);
        std::memcpy(replyData_.Bytes(), text.c_str(), std::min(length, text.size()));
        reply.InfoSize = static_cast<std::uint32_t>(length);
        reply.Result = static_cast<std::int32_t>(std::min(length, text.size()));
        return reply;
    }

    // A 24-bit picture of 2 × 2 pixels, a shade brighter at each decode.
    TSpiReply& Picture(TSpiReply& reply) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = PictureSide;
        header.biHeight = PictureSide;
        header.biPlanes = 1;
        header.biBitCount = 24;
        const std::uint32_t rowSize = 8;
        const std::uint32_t pixelOffset = 48;
        std::memcpy(replyData_.Bytes(), &header, sizeof header);
        std::memset(replyData_.Bytes() + pixelOffset, 40 * ++decodes_, rowSize * PictureSide);
        reply.Result = SPI_SUCCESS;
        reply.Supported = 1;
        reply.InfoSize = sizeof header;
        reply.PixelOffset = pixelOffset;
        reply.PixelSize = rowSize * PictureSide;
        return reply;
    }

    // Sends the reply, or the lie the call is to be told.
    void Deliver(const char* call, TSpiReply& reply) {
        const std::size_t colon = lie_.find(':');
        const bool lies = colon != std::string::npos && lie_.substr(colon + 1) == call &&
                          ++answered_[call] > 1;
        const std::string lie = lies ? lie_.substr(0, colon) : "";
        const auto section = static_cast<std::uint32_t>(replyData_.Size());
        if (lie == "stale")
            return static_cast<void>(SetEvent(replyReady_.get()));
        if (lie == "exit")
            ExitProcess(0);
        if (lie == "late")
            Sleep(LateBy);
        if (lie == "info-beyond")
            reply.InfoSize = section + 1;
        if (lie == "rows-beyond")
            reply.PixelSize = section - reply.PixelOffset + 1;
        if (lie == "offset-beyond")
            reply.PixelOffset = section + 16;
        if (lie == "short-rows")
            reinterpret_cast<BITMAPINFOHEADER*>(replyData_.Bytes())->biHeight = 64;
        if (lie == "short-header")
            reply.InfoSize = sizeof(BITMAPINFOHEADER) - 4;
        if (lie == "progress")
            AskProgress();
        if (lie == "no-section")
            return Send(reply, HandleValue(requestReady_.get()));
        Send(reply);
    }

    // A progress question, and TSpi's answer to it.
    void AskProgress() {
        TSpiReply question{};
        question.Answer = TSpiAnswer::Progress;
        question.Numerator = 1;
        question.Denominator = 2;
        Send(question);
        NextRequest();
    }

    void Send(TSpiReply& reply) {
        const bool first = !sectionSent_;
        sectionSent_ = true;
        Send(reply, first ? HandleValue(replyData_.Handle()) : 0);
    }

    void Send(TSpiReply& reply, std::uint32_t section) {
        reply.Serial = request_.Serial;
        reply.DataSection = section;
        std::memcpy(&ControlOf(control_).Reply, &reply, sizeof reply);
        SetEvent(replyReady_.get());
    }

    TSharedSection control_;
    TKernelHandle requestReady_;
    TKernelHandle replyReady_;
    TKernelHandle owner_;
    TSharedSection requestData_;
    TSharedSection replyData_;
    TSpiRequest request_{};
    std::string lie_;
    std::map<std::string, int> answered_; // requests of each call
    int decodes_ = 0;
    bool sectionSent_ = false;
};
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
    TSpiHostHandles handles;
    if (!ParseSpiHostArguments(arguments, handles))
        return 2;
    TLyingHost host(handles);
    if (!host.Open())
        return 3;
    host.Run();
    return 0;
}
