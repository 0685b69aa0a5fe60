#include "filectrl/DirectoryListBox.h"
#include "classes/ScopeExit.h"
#include "sysutils/SysUtils.h"
#include <cctype>
#include <vector>

namespace {
std::string Joined(const std::string& folder, const std::string& name) {
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Where each part of a path ends: "C:\A\B" has the parts "C:\", "A" and "B".
std::vector<size_t> PartEnds(const std::string& path) {
    std::vector<size_t> ends;
    for (size_t start = 0; start < path.size();) {
        const size_t slash = path.find('\\', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        ends.push_back(ends.empty() ? end + 1 : end);
        start = end + 1;
    }
    return ends;
}
} // namespace

TDirectoryListBox::TDirectoryListBox(TComponent* owner) : TListBox(owner) {
    wchar_t directory[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, directory);
    // The list names folders in Shift-JIS; where that cannot be exact it
    // starts at the drive's root.
    if (!ExactText(directory, directory_))
        directory_ = std::string(1, static_cast<char>(directory[0])) + ":\\";
}

void TDirectoryListBox::SetDrive(char drive) {
    if (drive)
        SetDirectory(
            std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive)))) +
            ":\\");
}

void TDirectoryListBox::SetDirectory(const std::string& directory) {
    directory_ = directory;
    if (HandleAllocated())
        Fill();
    if (OnChange)
        OnChange(this);
}

void TDirectoryListBox::CreateWnd() {
    TListBox::CreateWnd();
    Fill();
}

void TDirectoryListBox::Fill() {
    Clear();
    size_t start = 0;
    for (size_t end : PartEnds(directory_)) {
        Add(directory_.substr(start, end - start));
        start = end + 1;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(TextToWide(Joined(directory_, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const TScopeExit close([search] { FindClose(search); });
    do {
        // A folder without an exact Shift-JIS name cannot be opened from here:
        // its "?" form is a pattern, its best-fit form another folder.
        const bool folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        std::string name;
        if (folder && found.cFileName[0] != L'.' && ExactText(found.cFileName, name))
            Add(name);
    } while (FindNextFileW(search, &found));
}

void TDirectoryListBox::DblClick() {
    const int index = ItemIndex();
    if (index >= 0) {
        const std::vector<size_t> ends = PartEnds(directory_);
        if (static_cast<size_t>(index) < ends.size())
            SetDirectory(directory_.substr(0, ends[index]));
        else
            SetDirectory(Joined(directory_, Items(index)));
    }
    TListBox::DblClick();
}
