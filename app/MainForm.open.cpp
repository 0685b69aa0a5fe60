// The open and copy commands: each selected picture in a viewer of its own,
// the first of them on the clipboard.
#include "MainForm.h"
#include "classes/ScopeExit.h"
#include "clipbrd/Clipboard.h"
#include "FilterEntry.h"
#include "forms/Application.h"
#include "graphics/Bitmap.h"
#include "OrgView.h"
#include "sysutils/Exceptions.h"
#include <memory>

// The first single-type entry that takes the file, as the listing took it;
// -1 when none does.
int TMainWindow::FindEntry(const std::wstring& path) {
    for (int entry = 0; entry < ComboBox1->Count(); ++entry)
        if (!IsAllTypesEntry(entry) && EntryMatches(ComboBox1->Items(entry), path))
            return entry;
    return -1;
}

// Reads the file into the bitmap and the record through its entry, with the
// command's own host loaded for it. An empty text when the bitmap holds the
// file's picture, else why it does not.
std::string TMainWindow::ReadPicture(TSpi& spi, TBitmap& bitmap, TSpi::PictureInfo& info,
                                     const std::wstring& path) {
    const int entry = FindEntry(path);
    if (entry < 0)
        return "読み込むプラグインがありません";
    const std::string plugin = (*static_cast<TStringList*>(ComboBox1->Objects(entry)))[0];
    if (!plugin.empty())
        spi.LoadSpi(plugin);
    const TScopeExit release([&] {
        if (!plugin.empty())
            spi.FreeSpi();
    });
    try {
        if (LoadPicture(&spi, &bitmap, &info, path, ComboBox1->Items(entry)))
            return "";
    } catch (const Exception& error) {
        return ShortReason(error);
    }
    const std::string reason = NotDecodedReason(spi, path);
    return reason.empty() ? "画像として読み込めません" : reason;
}

// A viewer owned by this window, which frees it when it is closed.
void TMainWindow::ShowViewer(TBitmap& picture, const std::wstring& path) {
    auto viewer = std::make_unique<TViewWindow>(this);
    viewer->ShowPicture(picture, path);
    viewer.release();
}

void TMainWindow::ListView1DblClick(TObject*) {
    if (ListView1->SelCount() == 0)
        return;
    const std::wstring folder = FolderTree1->GetFolderPath();
    std::vector<std::wstring> paths;
    GetSelectedPaths(paths);
    const auto spi = std::make_unique<TSpi>(this);
    const auto bitmap = std::make_unique<TBitmap>();
    const auto info = std::make_unique<TSpi::PictureInfo>();
    std::vector<std::wstring> unreadable;
    // Each new window paints before the next file is read, and the user may
    // change the selection meanwhile.
    for (size_t i = 0; i < paths.size() && static_cast<int>(i) < ListView1->SelCount(); ++i) {
        std::string reason = ReadPicture(*spi, *bitmap, *info, paths[i]);
        if (reason.empty()) {
            try {
                ShowViewer(*bitmap, paths[i]);
            } catch (const Exception& error) {
                reason = ShortReason(error);
            }
        }
        if (!reason.empty())
            unreadable.push_back(UnreadableLine(paths[i], reason));
        Application->ProcessMessages();
    }
    ReportUnreadable(folder, unreadable);
}

void TMainWindow::popMnu_viewClick(TObject*) {
    ListView1DblClick(PopupMenu1);
}

// The first selected picture in list order, and only that one.
void TMainWindow::popMnu_imagecopyClick(TObject*) {
    std::vector<std::wstring> paths;
    GetSelectedPaths(paths);
    if (paths.empty())
        return;
    const auto spi = std::make_unique<TSpi>(this);
    const auto bitmap = std::make_unique<TBitmap>();
    const auto info = std::make_unique<TSpi::PictureInfo>();
    const std::string reason = ReadPicture(*spi, *bitmap, *info, paths.front());
    if (!reason.empty()) {
        ReportUnreadable(FolderTree1->GetFolderPath(), {UnreadableLine(paths.front(), reason)});
        return;
    }
    Clipboard()->Assign(*bitmap);
}
