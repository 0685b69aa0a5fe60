/*
 * Works a real main window through its own controls and handlers and times the listings that
 * follow. Select and Rescan both handle waiting messages before they start the clock, and both
 * read it again when the call into the window returns, so work left for later messages is not
 * counted.
 */
#include "ScanDriver.h"
#include "forms/Application.h"
#include "sysutils/SysUtils.h"
#include "Timing.h"
#include <cctype>
#include <stdexcept>

TScanDriver::TScanDriver(const std::string& startFolder) {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    previousDirectory_ = previous;
    if (!SetCurrentDirectoryA(startFolder.c_str()))
        throw std::runtime_error("cannot enter " + startFolder);
    window_ = std::make_unique<TMainWindow>(nullptr);
    window_->ThumbnailStore.SetFolder(AnsiToWide(startFolder + "\\thumbnails"));
    window_->Show();
    Application->ProcessMessages();
}

TScanDriver::~TScanDriver() {
    // Destroyed here, while the start folder is still current; left to the member's own
    // destruction it would go after the directory is restored.
    window_.reset();
    SetCurrentDirectoryA(previousDirectory_.c_str());
}

bool TScanDriver::ChooseEntry(const std::string& pluginFile) {
    TComboBox& filter = *window_->ComboBox1;
    // When a plug-in is named, the first string of each entry's list is compared with it, ignoring
    // case. Entries without a list are passed over, and the first match wins.
    for (int i = 0; i < filter.Count(); ++i) {
        const auto* holder = static_cast<const TStringList*>(filter.Objects(i));
        const bool match = pluginFile.empty()
                               ? filter.Items(i) == "*.BMP"
                               : holder && lstrcmpiA((*holder)[0].c_str(), pluginFile.c_str()) == 0;
        if (match) {
            filter.SetItemIndex(i);
            return true;
        }
    }
    return false;
}

void TScanDriver::ChooseAllTypes() {
    window_->ComboBox1->SetItemIndex(window_->ComboBox1->Count() - 1);
}

TTreeNode* TScanDriver::FindNode(const std::string& folder) {
    TFolderTree& tree = *window_->FolderTree1;
    // The folder must start with its drive letter: "d:\pics" gives D. The inner cast keeps toupper
    // defined for negative chars.
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
    if (tree.Drive() != drive) {
        window_->DriveComboEx1->SetDrive(drive);
        window_->DriveComboEx1Change(nullptr);
    }
    TTreeNode* node = tree.FindFolder(TextToWide(folder));
    // Shown as a user sees it before the click: the folders above it opened
    // and the tree scrolled to it, the icons of the folders that come into
    // view asked and painted (some 2 to 30 ms each under Wine).
    if (node)
        SendMessageW(tree.Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(node->ItemId()));
    return node;
}

double TScanDriver::Select(const std::string& folder) {
    TTreeNode* node = FindNode(folder);
    if (!node)
        throw std::runtime_error("the folder tree does not reach " + folder);
    // Selecting the node that is already selected would change nothing, so the folder is read
    // again instead.
    if (window_->FolderTree1->Selected() == node)
        return Rescan();
    Application->ProcessMessages();
    const double start = Now();
    window_->FolderTree1->SetSelected(node);
    return Now() - start;
}

double TScanDriver::Rescan() {
    Application->ProcessMessages();
    const double start = Now();
    window_->mnuView_readClick(nullptr);
    return Now() - start;
}

int TScanDriver::Listed() {
    return window_->ListView1->ItemCount();
}
