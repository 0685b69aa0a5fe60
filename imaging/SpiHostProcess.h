#pragma once

#include "PictureBlocks.h"
#include "SpiChannel.h"
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// How a call to a plug-in ended when the plug-in gave no answer.
enum class TSpiFault {
    None,      // it answered
    Crashed,   // its host ended: the plug-in faulted, or could not be loaded again
    TimedOut,  // no answer within the time a call may take
    Abandoned, // the caller gave the call up while it waited
    // Its host broke the channel's rules: a reply to another request, a
    // question no one asked, data it did not share. The host is ended.
    BadReply,
};

// What a call does while it waits for the host.
struct TSpiWait {
    DWORD Timeout = INFINITE; // milliseconds without an answer before the call is given up
    // Asked when messages arrive and now and then; true gives the call up.
    std::function<bool()> Abandon;
    // GetPicture's progress callback, asked on the host's behalf.
    std::function<int(int numerator, int denominator)> Progress;
};

// The plug-in host program, started beside this program and driven one
// request at a time. It ends with this object.
class TSpiHostProcess {
public:
    // nullptr when the host program cannot be started. A host takes a tenth
    // of a second to come up (its libraries, COM, its window thread): each
    // start takes one started ahead, and has the next started on a thread of
    // its own once the thread's messages are done.
    static std::unique_ptr<TSpiHostProcess> Start();
    // A host of its own, not the one started ahead: any thread may start
    // one, so that a thread starting several need not wait for them.
    static std::unique_ptr<TSpiHostProcess> StartNew();
    // The host program's full path: beside this program.
    static std::wstring ProgramPath();
    TSpiHostProcess(const TSpiHostProcess&) = delete;
    TSpiHostProcess& operator=(const TSpiHostProcess&) = delete;
    ~TSpiHostProcess();

    // A request with every field zero but its call.
    TSpiRequest& NewRequest(TSpiCall call);
    TSpiRequest& Request() { return request_; }
    // Room for the request's two parts of data, one after the other; nullptr
    // when there is none to be had.
    unsigned char* RequestData(std::size_t first, std::size_t second);
    // A duplicate of the handle for the host; 0 when it cannot be made.
    std::uint32_t ShareHandle(HANDLE handle) const;

    // Sends the request and waits for the reply. Unless the plug-in
    // answered, the host is ended and this object is of no further use.
    TSpiFault Exchange(const TSpiWait& wait);
    // Exchange in two halves, for a caller that works meanwhile: Post sends
    // the request and returns; AwaitReply then waits as Exchange does, its
    // time counted from Post. For a caller that waits on several hosts at
    // once, Poll tells how it ended once it has (nothing while the host is
    // at it), counting it hung timeout milliseconds after Post; a request
    // whose plug-in reports progress is not for Poll. Awaited adds what to
    // wait on meanwhile; woken is the handle whose wait has just ended,
    // which that wait may have reset.
    void Post();
    TSpiFault AwaitReply(const TSpiWait& wait);
    std::optional<TSpiFault> Poll(DWORD timeout, HANDLE woken = nullptr);
    void Awaited(std::vector<HANDLE>& handles) const;
    // Gives the request up: the host is ended.
    void Abandon() { End(); }
    // False once the host has ended, however it ended.
    bool Running() const;
    const TSpiReply& Reply() const { return reply_; }
    // The reply's data at [offset, offset + size); nullptr unless the host
    // shared all of it.
    const unsigned char* ReplyData(std::size_t offset, std::size_t size) const;
    // The picture of the reply, both blocks where the host shared them: the
    // host could still write there, so whatever is checked is copied first.
    // False when the host shared less than it announced.
    bool ReplyPicture(TPictureView& picture) const;
    // The section the reply's data lie in; whoever holds it keeps it mapped,
    // whatever becomes of the host.
    std::shared_ptr<const TSharedSection> ReplySection() const { return replyData_; }
    // The same, for a caller that keeps the picture there
    // (TSpiRequest::KeepsPicture): this object no longer maps it, and the
    // host's next reply comes in a new section.
    std::shared_ptr<const TSharedSection> GiveReplySection() { return std::move(replyData_); }

private:
    TSpiHostProcess() = default;
    // The host started ahead, idle until a Start takes it; it ends with the program.
    static std::unique_ptr<TSpiHostProcess>& Spare();
    // The next spare while it is launched.
    static std::future<std::unique_ptr<TSpiHostProcess>>& Coming();
    static void TakeComing();
    static void StartSpareWhenIdle();
    static void CALLBACK SpareTimer(HWND, UINT, UINT_PTR id, DWORD) noexcept;
    static UINT_PTR spareTimer_;
    bool Launch();
    void PostRequest();
    // Waits for the reply event or the host's end, letting messages in when
    // anyone is to be asked about them.
    DWORD AwaitHost(DWORD milliseconds, bool messages) const;
    // Whether the reply answers the request sent last, as a reply or as the
    // progress question that the request allows.
    bool InTurn(bool progressAsked) const;
    // How the request ended by the reply just signalled; nothing when it is
    // the progress question that the request allows.
    std::optional<TSpiFault> Replied(bool progressAsked);
    bool TakeReplyData();
    // Whether every range of the reply's data lies in what the host shared.
    bool ReplyDataShared() const;
    void End();
    TSpiFault Ended(TSpiFault fault);
    // A reply whose data cannot be taken as it says.
    TSpiFault Untaken();

    TSharedSection control_;
    TKernelHandle requestReady_;
    TKernelHandle replyReady_;
    TKernelHandle process_;
    TKernelHandle job_;
    TSpiRequest request_{};
    std::uint32_t sent_ = 0; // the serial of the last request sent
    DWORD postedAt_ = 0;
    TSpiReply reply_{};
    TSharedSection requestData_;
    std::shared_ptr<const TSharedSection> replyData_;
};
