// The open and copy commands: each selected picture in a viewer of its own,
// the first of them on the clipboard.
#include "MainForm.h"
#include "classes/ComponentRef.h"
#include "classes/ScopeExit.h"
#include "clipbrd/Clipboard.h"
#include "FilterEntry.h"
#include "forms/Application.h"
#include "graphics/Bitmap.h"
#include "OrgView.h"
#include "sysutils/Exceptions.h"
#include <memory>
#include <optional>

namespace {
// A command's read of a file: the window starts no other read meanwhile. A
// stop given during it gives the read up, and the listing it may have
// interrupted as well.
class TCommandReading {
public:
    TCommandReading(bool& commandReading, bool& cancelRequested, const bool& listing)
        : commandReading_(commandReading), cancelRequested_(cancelRequested), listing_(listing) {
        commandReading_ = true;
    }
    TCommandReading(const TCommandReading&) = delete;
    TCommandReading& operator=(const TCommandReading&) = delete;
    ~TCommandReading() {
        commandReading_ = false;
        if (!listing_)
            cancelRequested_ = false;
    }

private:
    bool& commandReading_;
    bool& cancelRequested_;
    const bool& listing_;
};
} // namespace

// The first single-type entry that takes the file, as the listing took it;
// -1 when none does.
int TMainWindow::FindEntry(const std::wstring& path) {
    for (int entry = 0; entry < ComboBox1->Count(); ++entry)
        if (!IsAllTypesEntry(entry) && EntryMatches(ComboBox1->Items(entry), path))
            return entry;
    return -1;
}

// Reads the file into the bitmap and the record through its entry, with the
// commands' host. An empty text when the bitmap holds the file's picture,
// else why it does not; nothing when the stop command gave the read up.
// Given a viewer, a plug-in is asked for the picture's size first, and the
// viewer shows at it while the plug-in decodes.
std::optional<std::string> TMainWindow::ReadPicture(TBitmap& bitmap, TSpi::PictureInfo& info,
                                                    const std::wstring& path,
                                                    TViewWindow* viewer) {
    const TCommandReading reading(CommandReading, CancelRequested, Reading);
    const std::string reason = PictureReadReason(bitmap, info, path, viewer);
    if (CancelRequested)
        return std::nullopt;
    return reason;
}

std::string TMainWindow::PictureReadReason(TBitmap& bitmap, TSpi::PictureInfo& info,
                                           const std::wstring& path, TViewWindow* viewer) {
    const int entry = FindEntry(path);
    if (entry < 0)
        return "読み込むプラグインがありません";
    const std::string plugin = (*static_cast<TStringList*>(ComboBox1->Objects(entry)))[0];
    // The plug-in stays loaded for the next command, which the interface
    // allows: one load, then as many decodes as the user asks for.
    if (!plugin.empty() && !(CommandSpi->PluginLoaded() && CommandSpi->FileName() == plugin))
        CommandSpi->LoadSpi(plugin);
    TPictureReader picture(bitmap, TPictureReader::TUse::Bitmap);
    const bool read = viewer && !plugin.empty() && CommandSpi->PluginLoaded()
                          ? ReadBesideViewer(picture, *viewer, info, path)
                          : picture.Read(*CommandSpi, info, path,
                                         ComboBox1->Items(entry) == BitmapEntry);
    if (read)
        return "";
    return picture.Reason().empty() ? "画像として読み込めません" : picture.Reason();
}

// The plug-in decodes while the viewer is made and shown, at the size the
// plug-in describes (without one the viewer shows with its picture). The
// picture becomes the bitmap where the host put it, which saves a copy.
bool TMainWindow::ReadBesideViewer(TPictureReader& picture, TViewWindow& viewer,
                                   TSpi::PictureInfo& info, const std::wstring& path) {
    TSpi::PictureInfo described{};
    const bool sized = CommandSpi->GetPictureInfo(path, &described) == SPI_SUCCESS;
    // The stop command came while the plug-in described the file.
    if (CancelRequested)
        return false;
    CommandSpi->BeginDecode(TSpiCall::Decode, path, &info, true);
    if (sized)
        viewer.ShowAhead(static_cast<int>(described.width), static_cast<int>(described.height),
                         path);
    CommandSpi->AwaitDecode();
    return picture.TakeDecoded(*CommandSpi, info, path);
}

void TMainWindow::ListView1DblClick(TObject*) {
    if (ListView1->SelCount() == 0 || CommandReading)
        return;
    const std::wstring folder = FolderTree1->GetFolderPath();
    std::vector<std::wstring> paths;
    GetSelectedPaths(paths);
    const auto bitmap = std::make_unique<TBitmap>();
    const auto info = std::make_unique<TSpi::PictureInfo>();
    std::vector<std::wstring> unreadable;
    // Each new window paints before the next file is read, and the user may
    // change the selection meanwhile.
    for (size_t i = 0; i < paths.size() && static_cast<int>(i) < ListView1->SelCount(); ++i) {
        // Owned by this window, which frees it when it is closed, while the
        // file is read too.
        TComponentRef<TViewWindow> viewer;
        viewer.Set(new TViewWindow(this));
        // A viewer whose file gives no picture goes.
        const TScopeExit unused([&] {
            if (viewer && viewer->Image1->Picture().Width() == 0)
                delete viewer.Get();
        });
        const std::optional<std::string> read = ReadPicture(*bitmap, *info, paths[i], viewer);
        if (!read)
            break;
        std::string reason = *read;
        if (reason.empty() && viewer) {
            try {
                viewer->ShowPicture(*bitmap, paths[i]);
            } catch (const Exception& error) {
                reason = TPictureReader::ShortReason(error);
            }
        }
        if (!reason.empty())
            unreadable.push_back(TPictureReader::UnreadableLine(paths[i], reason));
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
    if (paths.empty() || CommandReading)
        return;
    const auto bitmap = std::make_unique<TBitmap>();
    const auto info = std::make_unique<TSpi::PictureInfo>();
    const std::optional<std::string> reason = ReadPicture(*bitmap, *info, paths.front());
    if (!reason)
        return;
    if (!reason->empty()) {
        ReportUnreadable(FolderTree1->GetFolderPath(), {TPictureReader::UnreadableLine(paths.front(), *reason)});
        return;
    }
    Clipboard()->Assign(*bitmap);
}
