#include "DecodeSlots.h"
#include "MessageWait.h"
#include <algorithm>
#include <chrono>

namespace {
const int MostSlots = 8;
// A listing's first file is read alone, as decodes beside it slow it down,
// unless it takes longer than this.
const std::chrono::milliseconds FirstFileAlone{1000};
} // namespace

TDecodeSlots::TDecodeSlots(TSpi& first, int count) : first_(first) {
    slots_.resize(first.PluginLoaded() ? std::max(count, 1) : 1);
    slots_[0].spi = &first;
    slots_[0].loaded = true;
}

// The others' hosts come up while the first decodes, each in a process of its own.
void TDecodeSlots::StartHosts() {
    started_ = true;
    // On threads of their own: the window goes on meanwhile.
    for (std::size_t i = 1; i < slots_.size(); ++i)
        slots_[i].starting =
            std::async(std::launch::async, StartLoaded, first_.FileName(), first_.Timeout(), gone_);
}

// A host of its own with the plug-in loaded, for a slot, on a thread of its
// own. Without a host LoadSpi is left to the slot's first file, which starts
// one as usual.
std::unique_ptr<TSpi> TDecodeSlots::StartLoaded(const std::string& plugin, DWORD timeout,
                                                std::shared_ptr<const std::atomic<bool>> gone) {
    auto spi = std::make_unique<TSpi>(nullptr);
    spi->SetTimeout(timeout);
    // The slots' end waits for this thread: a load that hangs is given up then.
    spi->OnWaiting = [gone](TObject*, bool& abandon) { abandon = *gone; };
    spi->AdoptHost(TSpiHostProcess::StartNew());
    if (spi->HasHost())
        spi->LoadSpi(plugin);
    return spi;
}

TDecodeSlots::~TDecodeSlots() {
    AbandonAll();
    *gone_ = true;
}

void TDecodeSlots::BeginListing() {
    firstBegun_.reset();
    firstDone_ = false;
    for (TSlot& slot : slots_)
        slot.busy = false;
}

int TDecodeSlots::Idle() {
    if (FirstAlone())
        return -1;
    // Once the first file is no longer read alone.
    if (!started_ && firstBegun_)
        StartHosts();
    // The others first: kept from a listing before, their plug-in has read
    // files, while the first's may have been loaded afresh.
    for (std::size_t i = 1; i < slots_.size(); ++i)
        if (!slots_[i].busy && started_ && HostUp(slots_[i]))
            return static_cast<int>(i);
    return !slots_[0].busy && first_.PluginLoaded() ? 0 : -1;
}

bool TDecodeSlots::HostUp(TSlot& slot) {
    if (!slot.starting.valid())
        return true;
    if (slot.starting.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    try {
        slot.owned = slot.starting.get();
    } catch (...) {
        // A slot's first file loads the plug-in, as after a fault.
    }
    if (!slot.owned)
        slot.owned = std::make_unique<TSpi>(nullptr);
    slot.spi = slot.owned.get();
    slot.spi->SetTimeout(first_.Timeout());
    slot.spi->OnWaiting = first_.OnWaiting;
    slot.spi->SharePreviewRefusals(first_);
    slot.loaded = slot.spi->PluginLoaded();
    return true;
}

bool TDecodeSlots::Begin(int slot, const std::wstring& path) {
    TSlot& s = slots_[slot];
    s.busy = true;
    if (!s.loaded) {
        s.spi->LoadSpi(first_.FileName());
        s.loaded = s.spi->PluginLoaded();
        if (!s.loaded)
            return false;
    }
    // A fresh record for each file: a plug-in that fails may leave it unwritten.
    SusiePictureInfo info{};
    if (!firstBegun_)
        firstBegun_ = Clock::now();
    // Thumbnails: from a preview where the plug-in offers one, asked of the
    // first host alone until it has answered one (a plug-in that hangs in it
    // is asked once).
    const bool preview = s.spi->OffersPreviews() && (slot == 0 || firstTaken_);
    s.spi->BeginDecode(preview ? TSpiCall::Preview : TSpiCall::Decode, path, &info);
    return true;
}

void TDecodeSlots::Taken(int slot) {
    slots_[slot].busy = false;
    firstTaken_ = true;
    firstDone_ = true;
}

bool TDecodeSlots::FirstAlone() const {
    return firstBegun_ && !firstDone_ && Clock::now() - *firstBegun_ < FirstFileAlone;
}

void TDecodeSlots::Discard(int slot) {
    TSpi& spi = *slots_[slot].spi;
    if (!spi.DecodeEnded())
        spi.AbandonDecode();
    TSpiPicture dropped;
    spi.EndDecode(dropped, nullptr, nullptr);
    slots_[slot].busy = false;
    firstDone_ = true;
}

bool TDecodeSlots::Ended(int slot) {
    return slots_[slot].spi->DecodeEnded();
}

void TDecodeSlots::Wait(const TSpi::TWaitingEvent& waiting) {
    std::vector<HANDLE> awaited;
    for (const TSlot& slot : slots_)
        if (slot.spi)
            slot.spi->Awaited(awaited);
    HANDLE woken = nullptr;
    const DWORD count = static_cast<DWORD>(awaited.size());
    const DWORD result = WaitWithMessages(count, awaited.data(), AskEvery);
    if (result < WAIT_OBJECT_0 + count)
        woken = awaited[result - WAIT_OBJECT_0];
    // A reply's event is reset by the wait that it ended: its host is told.
    for (const TSlot& slot : slots_)
        if (slot.spi)
            slot.spi->DecodeEnded(woken);
    bool abandon = false;
    if (waiting)
        waiting(&first_, abandon);
    if (abandon)
        AbandonAll();
}

void TDecodeSlots::AbandonAll() {
    for (const TSlot& slot : slots_)
        if (slot.spi)
            slot.spi->AbandonDecode();
}

int TDecodeSlots::DefaultCount() {
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    return std::clamp(static_cast<int>(system.dwNumberOfProcessors) - 1, 1, MostSlots);
}
