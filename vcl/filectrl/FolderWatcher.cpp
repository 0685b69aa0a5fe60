/*
 * Carries folder changes from a waiting thread to the thread that owns the watcher, through
 * messages to a hidden window. Watch opens the change handles and starts the thread; Wait posts a
 * folder's index, and Changed turns it back into a name for OnChange. The lists are shared without
 * a lock, so they may change only while the thread isn't running. Only the posted_ flags are
 * touched by both sides at once.
 */
#include "filectrl/FolderWatcher.h"
#include "classes/HandleException.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

namespace {
const UINT WM_FOLDERCHANGED = WM_APP + 0x200;
const wchar_t* const WindowClass = L"TFolderWatcher";

void RegisterWindowClass(WNDPROC procedure) {
    // The class is registered once per process; later watchers find it and reuse it.
    WNDCLASSW existing{};
    if (GetClassInfoW(GetModuleHandleW(nullptr), WindowClass, &existing))
        return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClass;
    if (!RegisterClassW(&windowClass))
        RaiseLastOSError("RegisterClass TFolderWatcher");
}
} // namespace

TFolderWatcher::TFolderWatcher(DWORD filter) : filter_(filter) {
    RegisterWindowClass(WindowProcedure);
    // A manual-reset event: once set it stays set until Watch resets it.
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stop_)
        RaiseLastOSError("CreateEvent");
    // A window that only takes messages: the calls come in any message loop.
    window_ = CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) {
        // The error is read before CloseHandle can overwrite it. The destructor doesn't run after
        // a throw here, so the event is closed by hand.
        const DWORD error = GetLastError();
        CloseHandle(stop_);
        throw EOSError("CreateWindowEx TFolderWatcher", error);
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TFolderWatcher::~TFolderWatcher() {
    // Stop comes first, since it still uses both the window and the event.
    Stop();
    DestroyWindow(window_);
    CloseHandle(stop_);
}

void TFolderWatcher::Watch(const std::vector<std::wstring>& folders) {
    Stop();
    // One wait takes the stop event and at most 63 folders.
    for (const std::wstring& folder : folders) {
        // The stop event takes one of the 64 places: at 63 folders, 63 + 1 reaches the limit and
        // the rest are left out.
        if (changes_.size() + 1 >= MAXIMUM_WAIT_OBJECTS)
            break;
        HANDLE change = FindFirstChangeNotificationW(LongPathForm(folder).c_str(), FALSE, filter_);
        if (change == INVALID_HANDLE_VALUE)
            continue;
        // Both lists grow together, so an index means the same folder in each, even after some
        // were skipped.
        folders_.push_back(folder);
        changes_.push_back(change);
    }
    if (changes_.empty())
        return;
    posted_ = std::make_unique<std::atomic<bool>[]>(changes_.size());
    // Stop leaves the event set if a thread was running, and the new thread would end at once.
    ResetEvent(stop_);
    thread_ = std::thread([this] { Wait(); });
}

void TFolderWatcher::Stop() {
    if (thread_.joinable()) {
        SetEvent(stop_);
        // The thread must be finished before its handles are closed and its flags freed.
        thread_.join();
    }
    for (HANDLE change : changes_)
        FindCloseChangeNotification(change);
    changes_.clear();
    folders_.clear();
    posted_.reset();
    // Calls of the folders before that still wait are dropped.
    MSG dropped;
    // A leftover index would otherwise be taken for a folder of the next list.
    while (PeekMessageW(&dropped, window_, WM_FOLDERCHANGED, WM_FOLDERCHANGED, PM_REMOVE)) {
    }
}

void TFolderWatcher::Wait() {
    std::vector<HANDLE> handles{stop_};
    handles.insert(handles.end(), changes_.begin(), changes_.end());
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                  handles.data(), FALSE, INFINITE);
        // Place 0 is the stop event, and a failed wait gives a value past the end; both end the
        // thread. A wake at place 3 means changes_[2].
        if (woke <= WAIT_OBJECT_0 || woke >= WAIT_OBJECT_0 + handles.size())
            return;
        const size_t index = woke - WAIT_OBJECT_0 - 1;
        // exchange returns the old value, so only the first change of a burst posts a message.
        if (!posted_[index].exchange(true))
            PostMessageW(window_, WM_FOLDERCHANGED, index, 0);
        if (!FindNextChangeNotification(changes_[index]))
            return;
    }
}

void TFolderWatcher::Repost(const std::wstring& folder) {
    // Sharing the flag with the waiting thread means a call already queued isn't queued twice.
    for (size_t index = 0; index < folders_.size(); ++index)
        if (folders_[index] == folder && !posted_[index].exchange(true))
            PostMessageW(window_, WM_FOLDERCHANGED, index, 0);
}

void TFolderWatcher::Changed(size_t index) {
    if (index >= folders_.size())
        return;
    // Cleared first: a change while the call runs makes another call.
    posted_[index] = false;
    // A copy: the call may watch other folders.
    const std::wstring folder = folders_[index];
    if (OnChange)
        OnChange(folder);
}

LRESULT CALLBACK TFolderWatcher::WindowProcedure(HWND window, UINT msg, WPARAM wParam,
                                                 LPARAM lParam) noexcept {
    if (msg != WM_FOLDERCHANGED)
        return DefWindowProcW(window, msg, wParam, lParam);
    auto* watcher = reinterpret_cast<TFolderWatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    try {
        if (watcher)
            watcher->Changed(wParam);
    } catch (...) {
        // The procedure is noexcept and called by the system, so an exception from OnChange has to
        // end here.
        HandleCallbackError(std::current_exception());
    }
    return 0;
}
