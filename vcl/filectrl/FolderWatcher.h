#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

// Tells the thread that made it when the contents of folders change, from
// the system's change notifications: a thread of its own waits on them, and
// costs nothing while nothing changes. A burst of changes to a folder makes
// one call, and the next change after that call another.
class TFolderWatcher {
public:
    // filter: the FILE_NOTIFY_CHANGE_* flags of the changes that count.
    explicit TFolderWatcher(DWORD filter);
    ~TFolderWatcher();
    TFolderWatcher(const TFolderWatcher&) = delete;
    TFolderWatcher& operator=(const TFolderWatcher&) = delete;

    // Watches these folders (not below them) in place of those before; a
    // folder that cannot be watched is left out. Empty: watches nothing.
    void Watch(const std::vector<std::wstring>& folders);
    const std::vector<std::wstring>& Folders() const { return folders_; }
    // Calls OnChange for the folder again, once this thread handles its messages.
    void Repost(const std::wstring& folder);

    // On the thread that made the watcher, with the folder that changed.
    std::function<void(const std::wstring& folder)> OnChange;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wParam,
                                            LPARAM lParam) noexcept;
    void Stop();
    void Wait();
    void Changed(size_t index);

    DWORD filter_;
    HWND window_ = nullptr;
    HANDLE stop_ = nullptr;
    std::vector<std::wstring> folders_;
    std::vector<HANDLE> changes_;
    // Whether a call for the folder waits in the queue.
    std::unique_ptr<std::atomic<bool>[]> posted_;
    std::thread thread_;
};
