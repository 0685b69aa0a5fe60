#pragma once

#include "SpiChannel.h"
#include <cstddef>
#include <string>

// The host's end of the channel to TSpi: the next request and its data, the
// reply and the section that carries its data back.
class THostChannel {
public:
    explicit THostChannel(const TSpiHostHandles& handles);
    THostChannel(const THostChannel&) = delete;
    THostChannel& operator=(const THostChannel&) = delete;

    bool Open() const { return control_.Mapped(); }
    // Waits for the next request; false once TSpi's process is gone or the
    // request's data cannot be reached.
    bool NextRequest();
    const TSpiRequest& Request() const { return request_; }
    // A part of the request's data: its bytes, nullptr when it is empty.
    const unsigned char* Part(int index) const;
    std::size_t PartSize(int index) const { return request_.Parts[index]; }
    // A part that holds a text with its NUL, as a string (empty when absent).
    std::string TextPart(int index) const;
    std::wstring WideTextPart(int index) const;

    // The reply, cleared for each request; Send hands it over.
    TSpiReply& Reply() { return reply_; }
    // Room for the reply's data, nullptr when there is none to be had.
    unsigned char* ReplyData(std::size_t size);
    // The reply's section, of at least size bytes and zero throughout, for
    // the plug-in to write its picture into; empty when there is no room.
    TSharedSection TakeReplySection(std::size_t size);
    // The reply's data are to be those of the section, as they lie.
    void ReplyIn(TSharedSection section);
    void Send();
    // After a reply whose picture the caller keeps, the next reply goes into
    // a new section, made and its pages touched now, while the caller shows
    // the picture: a new page costs its first write.
    void RenewKeptData();
    // Asks TSpi's progress callback through the channel; its answer.
    int AskProgress(int numerator, int denominator);

private:
    bool AwaitRequest();

    TSharedSection control_;
    TKernelHandle requestReady_;
    TKernelHandle replyReady_;
    TKernelHandle owner_;
    TSpiRequest request_{};
    TSpiReply reply_{};
    TSharedSection requestData_;
    TSharedSection replyData_;
    bool replyDataNew_ = false;
    // How much of the reply's section replies may have written.
    std::size_t replyWritten_ = 0;
    // The section of a picture the caller keeps, until the caller has a
    // handle of its own; no reply goes there again.
    TKernelHandle handedOver_;
};
