#pragma once

#include "stdctrls/ListBox.h"
#include <string>

// The folders of one drive: the path to the current folder, then its
// subfolders. A double click opens the folder clicked.
class TDirectoryListBox : public TListBox {
public:
    explicit TDirectoryListBox(TComponent* owner);

    char Drive() const { return directory_.empty() ? 0 : directory_[0]; }
    // Moves to the root of the drive; 0 names no drive and changes nothing.
    void SetDrive(char drive);
    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& directory);

    TNotifyEvent OnChange;

protected:
    void CreateWnd() override;
    void DblClick() override;

private:
    void Fill();

    std::string directory_;
};
