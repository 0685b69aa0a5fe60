// The list follows its folder: files that other programs add, remove, rename
// or change there are listed, dropped or read again, from the system's
// change notifications.
#include "MainForm.h"
#include "classes/MutedEvent.h"
#include "classes/ScopeExit.h"

TMainWindow::TListedFile TMainWindow::ListedFile(const WIN32_FIND_DATAW& file) {
    return {(std::uint64_t(file.nFileSizeHigh) << 32) | file.nFileSizeLow,
            (std::uint64_t(file.ftLastWriteTime.dwHighDateTime) << 32) |
                file.ftLastWriteTime.dwLowDateTime};
}

// The list is emptied for another folder, or for none: the watch goes with it.
void TMainWindow::WatchShownFolder() {
    listedFiles_.clear();
    changedWhileReading_ = false;
    const std::wstring folder = FolderTree1->GetFolderPath();
    if (!filesWatch_.OnChange)
        filesWatch_.OnChange = [this](const std::wstring& changed) { FolderChanged(changed); };
    filesWatch_.Watch(folder.empty() ? std::vector<std::wstring>{}
                                     : std::vector<std::wstring>{folder});
}

// A listing takes the folder as it finds each file; what changed behind it
// is taken once it ends.
void TMainWindow::FolderChanged(const std::wstring&) {
    if (Reading)
        changedWhileReading_ = true;
    else
        ListChangedFiles();
}

void TMainWindow::FollowMissedChanges() {
    if (!changedWhileReading_)
        return;
    changedWhileReading_ = false;
    for (const std::wstring& folder : filesWatch_.Folders())
        filesWatch_.Repost(folder);
}

// The scan's own reading, for the new and changed files only. Meanwhile the
// window refuses what it refuses during a listing.
void TMainWindow::ListChangedFiles() {
    if (FolderPrefix().empty())
        return;
    TFolderSync sync;
    for (int i = 0; i < ListView1->ItemCount(); ++i) {
        TListItem* item = ListView1->Items(i);
        sync.rows[item->WideCaption()] = item;
    }
    Reading = true;
    sync_ = &sync;
    const TScopeExit done([this] {
        sync_ = nullptr;
        Reading = false;
        CancelRequested = false;
        // The read command refused meanwhile pressed its button.
        sbRead->SetDown(false);
        FollowMissedChanges();
    });
    // What cannot be read shows in its thumbnail; no box interrupts the user.
    TUnreadable unreadable;
    for (int entry : SelectedEntries()) {
        const std::string plugin = (*static_cast<TStringList*>(ComboBox1->Objects(entry)))[0];
        const TMutedEvent quiet(ListView1->OnChange);
        ScanFolder(ComboBox1->Items(entry), plugin, unreadable);
    }
    bool removed = false;
    for (const auto& [name, item] : sync.rows) {
        if (sync.seen.count(name))
            continue;
        listedFiles_.erase(name);
        item->Delete();
        removed = true;
    }
    if (removed)
        ReflowThumbnails();
}

bool TMainWindow::WantsFile(const std::wstring& name, const WIN32_FIND_DATAW& file) {
    if (!sync_)
        return true;
    sync_->seen.insert(name);
    // A row taken away meanwhile (a deletion, a drag) leaves its file's record behind.
    const auto listed = listedFiles_.find(name);
    return !sync_->rows.count(name) || listed == listedFiles_.end() ||
           !(listed->second == ListedFile(file));
}

TListItem* TMainWindow::RowFor(const std::wstring& name, const WIN32_FIND_DATAW& file) {
    listedFiles_[name] = ListedFile(file);
    if (sync_) {
        const auto row = sync_->rows.find(name);
        if (row != sync_->rows.end())
            return row->second;
    }
    return ListView1->AddItem();
}
