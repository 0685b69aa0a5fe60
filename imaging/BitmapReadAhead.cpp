/*
 * Passes file paths to one detached thread and the read files back, through two queues under one
 * lock. Ask fills the first, Work turns each path into one TRead, and Take hands these out in the
 * same order while the caller may abandon the wait. Two flags tell which side sleeps, so that Ask,
 * Take and Work signal only a side that needs it.
 */
#include "BitmapReadAhead.h"
#include "MessageWait.h"
#include "PictureReader.h"
#include "sysutils/Exceptions.h"
#include <thread>

namespace {
// Bytes read ahead that are not taken yet, past which the thread waits.
const std::size_t MostBytesAhead = 32u * 1024 * 1024;

struct TEventCloser {
    void operator()(HANDLE event) const { CloseHandle(event); }
};
} // namespace

struct TBitmapReadAhead::TShared {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::wstring> asked;
    std::deque<TRead> read;
    std::size_t bytesRead = 0;
    bool stopped = false;
    // Who waits for the other: each is woken only then, every wake costing
    // Wine's server a round trip.
    bool workerWaits = false;
    bool takerWaits = false;
    // Set when a file is read while the taker waits, for its wait with messages.
    std::unique_ptr<void, TEventCloser> readEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

TBitmapReadAhead::TBitmapReadAhead() : shared_(std::make_shared<TShared>()) {
    // The thread holds its own reference to the shared state, so it can finish a read after this
    // object is gone.
    std::thread(Work, shared_).detach();
}

TBitmapReadAhead::~TBitmapReadAhead() {
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->stopped = true;
    }
    shared_->changed.notify_all();
}

void TBitmapReadAhead::Ask(const std::wstring& path) {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->asked.push_back(path);
    WakeWorker();
}

void TBitmapReadAhead::WakeWorker() {
    if (!shared_->workerWaits)
        return;
    shared_->workerWaits = false;
    shared_->changed.notify_all();
}

bool TBitmapReadAhead::Ready() const {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    // Set under the lock that Work takes to queue a file, so none can slip in between the check
    // and the flag.
    shared_->takerWaits = shared_->read.empty();
    return !shared_->takerWaits;
}

// Needs an Ask for each call: with nothing asked it returns only when abandoned. A signal left
// from an earlier wait costs just one more pass through Ready.
bool TBitmapReadAhead::Take(TRead& read, const TWaitingEvent& waiting) {
    while (!Ready()) {
        const HANDLE event = shared_->readEvent.get();
        if (WaitWithMessages(1, &event, AskEvery) == WAIT_OBJECT_0)
            continue;
        bool abandon = false;
        if (waiting)
            waiting(nullptr, abandon);
        if (abandon)
            return false;
    }
    const std::lock_guard<std::mutex> hold(shared_->lock);
    read = std::move(shared_->read.front());
    shared_->read.pop_front();
    shared_->bytesRead -= read.data.bytes.size();
    WakeWorker();
    return true;
}

void TBitmapReadAhead::Work(const std::shared_ptr<TShared>& shared) noexcept {
    std::unique_lock<std::mutex> hold(shared->lock);
    for (;;) {
        // With 30 MB untaken a further 10 MB file is still read; at 40 MB the thread sleeps until
        // Take brings the count below 32 MB. An empty read queue lets a file of any size through.
        shared->changed.wait(hold, [&] {
            shared->workerWaits =
                !shared->stopped &&
                (shared->asked.empty() ||
                 (!shared->read.empty() && shared->bytesRead >= MostBytesAhead));
            return !shared->workerWaits;
        });
        if (shared->stopped)
            return;
        const std::wstring path = std::move(shared->asked.front());
        shared->asked.pop_front();
        hold.unlock();
        TRead file;
        // No exception may leave this noexcept function; a failed file is queued too, so that its
        // Ask is answered.
        try {
            file.data = TBitmap::ReadFileData(path);
        } catch (const Exception& error) {
            file.failure = TPictureReader::ShortReason(error);
        } catch (const std::bad_alloc&) {
            file.failure = "メモリが足りません";
        } catch (...) {
            file.failure = "読めません";
        }
        hold.lock();
        // Counted before the move below takes the bytes away.
        shared->bytesRead += file.data.bytes.size();
        shared->read.push_back(std::move(file));
        if (shared->takerWaits) {
            shared->takerWaits = false;
            SetEvent(shared->readEvent.get());
        }
    }
}
