// Deleting the selected files to the recycle bin, and removing the program's
// registry data.
#include "FileDeletion.h"
#include "MainForm.h"
#include "forms/Application.h"

// The key event's type hands every handler the key by reference.
// cppcheck-suppress constParameter
void TMainWindow::ListView1KeyUp(TObject*, WORD& key, TShiftState shift) {
    if (key == VK_DELETE)
        DeleteSelectedFiles((shift & ssShift) == 0);
}

void TMainWindow::popMnu_deleteClick(TObject*) {
    DeleteSelectedFiles(GetKeyState(VK_SHIFT) >= 0);
}

// With Shift or without, the files go to the recycle bin: none is destroyed
// outright. A file already gone is not asked for: the shell would offer to
// delete it for good and stop there. What the shell leaves is named after,
// unless the user called the deletion off before any file went.
void TMainWindow::DeleteSelectedFiles(bool) {
    bool removed = RemoveRowsOfGoneFiles();
    std::vector<std::wstring> paths;
    GetSelectedPaths(paths);
    if (!paths.empty()) {
        const bool calledOff = MoveToRecycleBin(Handle(), paths);
        const bool anyWent = RemoveRowsOfGoneFiles();
        removed = removed || anyWent;
        std::vector<std::wstring> left;
        for (const std::wstring& path : paths)
            if (!FileGone(path))
                left.push_back(path.substr(path.find_last_of(L'\\') + 1));
        if (!(calledOff && !anyWent))
            ReportFiles("次のファイルは削除されませんでした。", FolderTree1->GetFolderPath(), left);
    }
    if (removed)
        ReflowThumbnails();
}

// The shell may have left some files (held open, refused, the user's No):
// their rows stay, and stay selected.
bool TMainWindow::RemoveRowsOfGoneFiles() {
    const std::wstring prefix = FolderPrefix();
    if (prefix.empty())
        return false;
    std::vector<TListItem*> gone;
    for (int i = 0; i < ListView1->ItemCount(); ++i) {
        TListItem* item = ListView1->Items(i);
        if (item->Selected() && FileGone(prefix + item->WideCaption()))
            gone.push_back(item);
    }
    ListView1->DeleteItems(gone);
    return !gone.empty();
}

void TMainWindow::mnuFile_del_regClick(TObject*) {
    const std::string text = "レジストリ情報を削除します。\n"
                             "この処理はソフトをアンインストールするときのみ行って下さい。";
    if (Application->MessageBox(text, "レジストリ情報の削除", MB_OKCANCEL) == IDCANCEL)
        return;
    TToolList::DeleteRegistryData();
    // The thumbnails kept on disk go with the settings.
    ThumbnailStore.Remove();
}
