#pragma once

#include "MainForm.h"
#include <memory>
#include <string>

// The main window made in a start folder, driven as a user drives it: a
// filter entry chosen, a folder selected in the tree, the listing read again.
class TScanDriver {
public:
    // The start folder becomes the current directory, where the window finds
    // its plug-ins; the thumbnails it keeps on disk go into a folder in it.
    explicit TScanDriver(const std::string& startFolder);
    ~TScanDriver();
    TScanDriver(const TScanDriver&) = delete;
    TScanDriver& operator=(const TScanDriver&) = delete;

    TMainWindow& Window() { return *window_; }
    // The entry of this plug-in file; an empty name chooses "*.BMP". False when there is none.
    bool ChooseEntry(const std::string& pluginFile);
    // The last entry, which lists every type: what a user gets at start.
    void ChooseAllTypes();
    // Opens the tree down to the folder and shows it, then selects it;
    // returns the seconds from the selection until its listing is done.
    double Select(const std::string& folder);
    // Lists the selected folder again, as the read button does; returns its seconds.
    double Rescan();
    int Listed();

private:
    TTreeNode* FindNode(const std::string& folder);

    std::string previousDirectory_;
    std::unique_ptr<TMainWindow> window_;
};
