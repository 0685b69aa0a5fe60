/*
 * Carries requests in and replies out through one control section and a pair of events, with
 * larger data in sections of their own. NextRequest copies the request and clears the reply; the
 * data then go in through ReplyData or ReplyIn, and Send publishes the reply. replyDataNew_ notes
 * that the other side has yet to get the section's handle, and replyWritten_ how far the section
 * may be dirty. AskProgress runs a second exchange in the middle of a request.
 */
#include "HostChannel.h"
#include <algorithm>
#include <cstring>
#include <utility>

namespace {
const std::size_t SectionStep = std::size_t(1) << 20;
} // namespace

THostChannel::THostChannel(const TSpiHostHandles& handles)
    : control_(handles.Control, true), requestReady_(handles.RequestReady),
      replyReady_(handles.ReplyReady), owner_(handles.Owner) {
    // A section too small for the control block is dropped, so that Open answers false and nothing
    // reads past its end.
    if (control_.Size() < sizeof(TSpiControl))
        control_ = TSharedSection();
}

bool THostChannel::AwaitRequest() {
    const HANDLE waited[] = {requestReady_.get(), owner_.get()};
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(2, waited, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            break;
        // Index 2, one past the two handles, means that messages are waiting; the owner's handle
        // or a failed wait ends the service.
        if (woken != WAIT_OBJECT_0 + 2)
            return false;
        // The windows and COM objects a plug-in left on this thread get their messages.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    std::memcpy(&request_, &ControlOf(control_).Request, sizeof request_);
    return true;
}

bool THostChannel::NextRequest() {
    if (!AwaitRequest())
        return false;
    // TSpi sends no request before it has taken the last reply.
    handedOver_.reset();
    // A request without a section handle has its data in the section mapped before, which is
    // therefore kept.
    if (request_.DataSection)
        requestData_ = TSharedSection(HandleOf(request_.DataSection), true);
    reply_ = TSpiReply{};
    const std::size_t total = std::size_t(request_.Parts[0]) + request_.Parts[1];
    return total == 0 || (total >= request_.Parts[0] && requestData_.Holds(0, total));
}

const unsigned char* THostChannel::Part(int index) const {
    if (request_.Parts[index] == 0)
        return nullptr;
    // The parts lie end to end: with sizes 10 and 6 they start at offsets 0 and 10.
    return requestData_.Bytes() + (index == 0 ? 0 : request_.Parts[0]);
}

std::string THostChannel::TextPart(int index) const {
    const auto* text = reinterpret_cast<const char*>(Part(index));
    // The part's size bounds the search, so a text without its NUL ends with the part.
    return text ? std::string(text, strnlen(text, PartSize(index))) : std::string();
}

std::wstring THostChannel::WideTextPart(int index) const {
    // Copied, because a part may start at an odd address; an odd last byte is dropped, so 7 bytes
    // give 3 characters.
    std::wstring text(PartSize(index) / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), Part(index), text.size() * sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
}

unsigned char* THostChannel::ReplyData(std::size_t size) {
    if (size > kSpiLargestData)
        return nullptr;
    if (!replyData_.Holds(0, size)) {
        TSharedSection larger = replyData_.Grown(size, SectionStep);
        if (!larger.Mapped())
            return nullptr;
        replyData_ = std::move(larger);
        replyDataNew_ = true;
        replyWritten_ = 0;
    }
    // A high-water mark: after replies of 5000 and 200 bytes it stays at 5000, since the older
    // bytes are still there.
    replyWritten_ = std::max(replyWritten_, size);
    return replyData_.Bytes();
}

TSharedSection THostChannel::TakeReplySection(std::size_t size) {
    // A section handed over is the caller's picture still.
    if (!replyData_.Handle() || !replyData_.Holds(0, size))
        return TSharedSection::Create(size);
    std::memset(replyData_.Bytes(), 0, std::min(replyWritten_, size));
    replyWritten_ = 0;
    return std::move(replyData_);
}

void THostChannel::ReplyIn(TSharedSection section) {
    replyData_ = std::move(section);
    replyDataNew_ = true;
    // The section was filled outside ReplyData, so all of it counts as written.
    replyWritten_ = replyData_.Size();
}

void THostChannel::Send() {
    reply_.Serial = request_.Serial;
    reply_.Answer = TSpiAnswer::Done;
    const bool kept = request_.KeepsPicture && (reply_.InfoSize != 0 || reply_.PixelSize != 0);
    // Read before HandOver below, which leaves replyData_ its view but no handle.
    reply_.DataSection = replyDataNew_ || kept ? HandleValue(replyData_.Handle()) : 0;
    replyDataNew_ = false;
    if (kept)
        handedOver_.reset(replyData_.HandOver());
    // The reply has to be complete in the control section before the event wakes its reader.
    std::memcpy(&ControlOf(control_).Reply, &reply_, sizeof reply_);
    SetEvent(replyReady_.get());
}

void THostChannel::RenewKeptData() {
    // What is left of a section handed over: its view.
    if (!replyData_.Mapped() || replyData_.Handle())
        return;
    const std::size_t size = replyData_.Size();
    // The old view goes first, so that the two sections need not be mapped at once.
    replyData_ = TSharedSection();
    replyData_ = TSharedSection::Create(size);
    replyDataNew_ = replyData_.Mapped();
    replyWritten_ = 0;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    for (std::size_t offset = 0; offset < replyData_.Size(); offset += system.dwPageSize)
        replyData_.Bytes()[offset] = 0;
    // Closed while TSpi holds the section, this frees nothing: the last
    // handle's close frees the pages, which takes milliseconds under Wine.
    if (ControlOf(control_).SectionTaken == request_.Serial)
        handedOver_.reset();
}

// Runs inside the plug-in's decode, so it builds its own message and leaves reply_ alone. It waits
// with AwaitRequest, as NextRequest would clear that reply and could replace the request's data.
int THostChannel::AskProgress(int numerator, int denominator) {
    TSpiReply question{};
    question.Serial = request_.Serial;
    question.Answer = TSpiAnswer::Progress;
    question.Numerator = numerator;
    question.Denominator = denominator;
    std::memcpy(&ControlOf(control_).Reply, &question, sizeof question);
    SetEvent(replyReady_.get());
    const TSpiRequest asked = request_;
    // Without TSpi there is no one to decode for.
    if (!AwaitRequest() || request_.Call != TSpiCall::ProgressAnswer)
        ExitProcess(0);
    const int answer = request_.Number;
    const std::uint32_t serial = request_.Serial;
    request_ = asked;
    // The decode goes on with its own request but under the answer's serial, which Send echoes:
    // asked under 7 and answered under 8, the final reply carries 8.
    request_.Serial = serial;
    return answer;
}
