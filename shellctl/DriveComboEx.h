#pragma once

#include "filectrl/DriveComboBox.h"
#include <shlobj.h>
#include <string>

class TDirectoryListBox;

// The machine's drives with the names and small icons the shell gives them.
class TDriveComboEx : public TDriveComboBox {
public:
    explicit TDriveComboEx(TComponent* owner);

    char Drive() const { return drive_; }
    // Stores the letter in upper case and selects its item; raises no event.
    void SetDrive(char letter);
    TDirectoryListBox* DirList() const { return dirList_; }
    void SetDirList(TDirectoryListBox* list);

    // A drive's name as the shell shows it.
    std::wstring GetDisplayName(IShellFolder* folder, ITEMIDLIST* list,
                                const std::wstring& rootPath);

protected:
    void CreateWnd() override;
    void BuildList() override;
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void Click() override;
    void FontChanged() override;

private:
    void ChangeItemHeight();

    TComponentRef<TDirectoryListBox> dirList_;
    char drive_;
};

namespace DriveComboEx {
void Register();
}
