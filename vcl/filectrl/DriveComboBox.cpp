#include "filectrl/DriveComboBox.h"
#include <cctype>
#include <cstring>

TDriveComboBox::TDriveComboBox(TComponent* owner) : TComboBox(owner) {
    SetStyle(TComboBoxStyle::OwnerDrawFixed);
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, directory);
    drive_ = static_cast<char>(std::tolower(static_cast<unsigned char>(directory[0])));
}

void TDriveComboBox::CreateWnd() {
    TComboBox::CreateWnd();
    BuildList();
    // Selects the current directory's drive, telling OnChange as a choice would.
    for (int i = 0; i < Count(); ++i)
        if (std::tolower(static_cast<int>(ItemData(i))) == drive_)
            SetItemIndex(i);
    Change();
}

void TDriveComboBox::BuildList() {
    Clear();
    char drives[128] = "";
    GetLogicalDriveStringsA(sizeof drives, drives);
    for (const char* root = drives; *root; root += std::strlen(root) + 1)
        AddItem(std::string(root, 2), static_cast<unsigned char>(root[0]));
}
