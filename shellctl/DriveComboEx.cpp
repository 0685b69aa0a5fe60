/*
 * Fills a combo box with the machine's drives, named by the shell, and draws each with its small
 * icon. An item's data is the first letter of its root, by which SetDrive finds the item to
 * select. Window creation and clicks both go through SetDrive, which also passes the letter to the
 * linked directory list. A letter set before the window exists is only stored, and CreateWnd
 * selects it once the list is built.
 */
#include "DriveComboEx.h"
#include "classes/ComponentPalette.h"
#include "filectrl/DirectoryListBox.h"
#include "Shell.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cwchar>
#include <cstdlib>

namespace {
const int kIconSize = 16;
const int kIconLeft = 6;
// 6 + 16 + 4 starts the text at 26 pixels, 4 beyond the icon.
const int kTextLeft = kIconLeft + kIconSize + 4;

char LetterOf(INT_PTR data) {
    // Clears the bit that tells lower from upper case: 'c' (0x63) and 'C' (0x43) both give 0x43.
    return static_cast<char>(data & 0x5F);
}
} // namespace

TDriveComboEx::TDriveComboEx(TComponent* owner) : TDriveComboBox(owner) {
    wchar_t directory[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, directory);
    // A network path has no drive letter.
    drive_ = directory[0] == L'\\' ? 0 : static_cast<char>(directory[0]);
    ChangeItemHeight();
}

void TDriveComboEx::ChangeItemHeight() {
    // A font height can be negative, so its magnitude counts: -20 gives 20 pixels, while -11 gives
    // the 16 the icon needs.
    SetItemHeight(std::max(kIconSize, std::abs(Font().Height())));
}

void TDriveComboEx::FontChanged() {
    TDriveComboBox::FontChanged();
    ChangeItemHeight();
}

void TDriveComboEx::CreateWnd() {
    TDriveComboBox::CreateWnd();
    BuildList();
    SetDrive(drive_);
}

void TDriveComboEx::BuildList() {
    // Opened before the list is cleared, so a failure here leaves the items as they were.
    TShellSession shell;
    if (!shell.Open())
        return;
    wchar_t drives[128] = L"";
    if (GetLogicalDriveStringsW(128, drives) == 0)
        return;
    Clear();
    // The buffer holds the roots one after another, each with its own terminator, and ends with an
    // empty string. Stepping by the length plus 1 moves 4 characters from "C:\" to the next root.
    for (const wchar_t* root = drives; *root; root += wcslen(root) + 1)
        AddItem(GetDisplayName(shell.Desktop.Get(), nullptr, root),
                static_cast<unsigned char>(root[0]));
}

std::wstring TDriveComboEx::GetDisplayName(IShellFolder* folder, ITEMIDLIST*,
                                           const std::wstring& rootPath) {
    TComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(allocator.Out())))
        return L"";
    TItemIdList drive = ParsePath(*folder, rootPath, nullptr, *allocator.Get());
    return drive ? DisplayNameOf(*folder, drive.get(), SHGDN_INFOLDER, *allocator.Get()) : L"";
}

void TDriveComboEx::SetDrive(char letter) {
    // Makes 'd' (0x64) into 'D' (0x44) and leaves 0, which stands for no drive, as it is.
    letter = static_cast<char>(letter & ~0x20);
    const bool shown = HandleAllocated() && ItemIndex() >= 0;
    // The same letter is skipped only if an item is already selected; after CreateWnd the
    // selection must be made even though the letter is unchanged. drive_ is masked because the
    // constructor stores it in whatever case the directory had.
    if (!(shown && letter == (drive_ & 0x5F))) {
        drive_ = letter;
        if (HandleAllocated()) {
            if (letter == 0)
                SetItemIndex(-1);
            for (int i = 0; letter != 0 && i < Count(); ++i)
                if (LetterOf(ItemData(i)) == letter)
                    SetItemIndex(i);
        }
    }
    // Outside the test above, so the linked list is told even when the letter stays the same.
    if (dirList_)
        dirList_->SetDrive(drive_);
}

void TDriveComboEx::SetDirList(TDirectoryListBox* list) {
    dirList_.Set(list);
}

// Takes the chosen letter; no OnClick, as the list is chosen from, not clicked.
void TDriveComboEx::Click() {
    const int index = ItemIndex();
    if (index >= 0)
        SetDrive(static_cast<char>(ItemData(index)));
}

void TDriveComboEx::DrawItem(int index, const TRect& rect, TOwnerDrawState) {
    wchar_t root[4] = L"a:\\";
    root[0] = static_cast<wchar_t>(ItemData(index));
    SHFILEINFOW info{};
    SHGetFileInfoW(root, 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON);
    if (!info.hIcon)
        MessageBeep(MB_OK);
    RECT box = rect.ToRECT();
    FillRect(ItemDC(), &box, ItemBrush());
    if (info.hIcon) {
        // Centres the icon in the item: a height of 20 leaves 2 pixels above it.
        DrawIconEx(ItemDC(), kIconLeft, rect.Top + (ItemHeight() - kIconSize) / 2, info.hIcon,
                   kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
        // SHGetFileInfoW hands over a new icon at every drawing, so each must be destroyed or
        // handles run out.
        DestroyIcon(info.hIcon);
    }
    box.left = kTextLeft;
    DrawItemText(index, box);
}

namespace DriveComboEx {
void Register() {
    RegisterComponent("Zelk", "TDriveComboEx",
                      [](TComponent* owner) { return new TDriveComboEx(owner); });
}
} // namespace DriveComboEx
