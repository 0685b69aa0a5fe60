#pragma once

#include "graphics/Bitmap.h"
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <windows.h>

class TObject;

// Windows bitmap files read and checked on a thread of its own, in the order
// they are asked for, while the caller adds the ones before: the caller's
// thread makes only the pictures. The files read and not yet taken hold a
// bounded number of bytes (one file at least).
class TBitmapReadAhead {
public:
    // A file as the thread read it.
    struct TRead {
        TBitmap::TFileData data;
        std::string failure; // why it could not be read; empty when it was
    };
    // Asked while Take waits, when messages arrive and now and then;
    // setting abandon gives the wait up.
    using TWaitingEvent = std::function<void(TObject* sender, bool& abandon)>;

    TBitmapReadAhead();
    TBitmapReadAhead(const TBitmapReadAhead&) = delete;
    TBitmapReadAhead& operator=(const TBitmapReadAhead&) = delete;
    // Reads nothing more; a read under way ends on its own (a drive that
    // hangs keeps only that thread).
    ~TBitmapReadAhead();

    void Ask(const std::wstring& path);
    // The file asked first of those not yet taken, once read; false when the
    // wait was abandoned.
    bool Take(TRead& read, const TWaitingEvent& waiting);

private:
    struct TShared;
    static void Work(const std::shared_ptr<TShared>& shared) noexcept;
    // Whether a file read waits to be taken; if not, the thread is to say
    // when one is.
    bool Ready() const;
    // With the lock held.
    void WakeWorker();

    std::shared_ptr<TShared> shared_;
};
