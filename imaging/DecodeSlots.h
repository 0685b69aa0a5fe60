#pragma once

#include "Spi.h"
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Hosts of one plug-in that decode files for thumbnails at once, one each
// (a preview where the plug-in offers one), for a caller that takes their
// pictures in its own order. The first is the caller's own host, given
// files once its plug-in is loaded, and after the others, whose plug-in has
// read files before. A listing's first file is read alone, as decodes beside
// it slow it down: the others take files once its picture is taken (or it
// takes long). They are started then, each on a thread that also loads the
// plug-in (or by its first file, where that failed), wait and time out as
// the first does, and stay for the listings after, the plug-in loaded. A
// slot's decode holds its picture until taken, and the slot takes no other
// file until then: the host writes each picture where it wrote the one before.
class TDecodeSlots {
public:
    // count slots at most (first's alone when its plug-in did not load).
    TDecodeSlots(TSpi& first, int count);
    TDecodeSlots(const TDecodeSlots&) = delete;
    TDecodeSlots& operator=(const TDecodeSlots&) = delete;
    // Decodes still running are given up, and so are the loads of hosts
    // still coming up.
    ~TDecodeSlots();

    int Count() const { return static_cast<int>(slots_.size()); }
    // Every slot idle, for a listing that follows another: the first's host
    // is the caller's again, the others' stay as they were.
    void BeginListing();
    // A slot with no file; -1 when every slot has one, or while the
    // listing's first file is read alone.
    int Idle();
    // Starts decoding the file in the idle slot; false when the slot's host
    // could not load the plug-in (or its load was given up), which leaves
    // the slot out from then on.
    bool Begin(int slot, const std::wstring& path);
    // The slot's host, whose EndDecode gives the picture once Ended; the
    // slot is idle again after that.
    TSpi& Host(int slot) { return *slots_[slot].spi; }
    bool Ended(int slot);
    void Taken(int slot);
    // The slot's file is not wanted: its decode is given up or its picture dropped.
    void Discard(int slot);
    // Waits a moment for some slot's decode to end, then asks waiting;
    // every decode is given up when it says so.
    void Wait(const TSpi::TWaitingEvent& waiting);
    void AbandonAll();

    // Slots for a listing on this machine: its processors less one, 1 to 8.
    static int DefaultCount();

private:
    struct TSlot {
        TSpi* spi = nullptr;
        std::unique_ptr<TSpi> owned; // all but the first
        bool loaded = false;
        bool busy = false; // also once left out
        std::future<std::unique_ptr<TSpi>> starting; // its host, until taken
    };

    static std::unique_ptr<TSpi> StartLoaded(const std::string& plugin, DWORD timeout,
                                             std::shared_ptr<const std::atomic<bool>> gone);
    // Whether the slot's host has come up, taking it then.
    bool HostUp(TSlot& slot);

    void StartHosts();
    bool FirstAlone() const;

    TSpi& first_;
    // Set as the slots go, for the hosts still coming up.
    std::shared_ptr<std::atomic<bool>> gone_ = std::make_shared<std::atomic<bool>>(false);
    std::vector<TSlot> slots_;
    bool started_ = false;
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> firstBegun_; // the listing's first file
    bool firstDone_ = false;                      // the same taken or dropped
    bool firstTaken_ = false;                     // some picture, by any listing
};
