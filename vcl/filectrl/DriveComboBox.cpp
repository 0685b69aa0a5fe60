#include "filectrl/DriveComboBox.h"
#include <cctype>
#include <cwchar>

TDriveComboBox::TDriveComboBox(TComponent* owner) : TComboBox(owner) {
    SetStyle(TComboBoxStyle::OwnerDrawFixed);
    wchar_t directory[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, directory);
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
    wchar_t drives[128] = L"";
    GetLogicalDriveStringsW(128, drives);
    // A drive's letter and colon, which every code page writes alike.
    for (const wchar_t* root = drives; *root; root += wcslen(root) + 1)
        AddItem(std::string{static_cast<char>(root[0]), ':'}, static_cast<unsigned char>(root[0]));
}
