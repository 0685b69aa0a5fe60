/*
 * Compares two counts of the shell's recycle bin, one taken when the watch is made and one at each
 * question. Items are picked by the folder they came from and counted by the name the shell
 * displays, so an older item of the same name does not hide a new one.
 */
#include "RecycleBinWatch.h"
#include "comobj/ComPtr.h"
#include "sysutils/SysUtils.h"
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <stdexcept>
#include <utility>

namespace {
// The shell's columns of a recycled item: its name and the folder it came from.
const UINT NameColumn = 0;
const UINT OriginColumn = 1;

// Gives an empty text when the shell cannot tell, and an item without a known origin is then not
// counted.
std::wstring Detail(IShellFolder2& bin, const ITEMIDLIST* item, UINT column) {
    SHELLDETAILS details{};
    wchar_t text[MAX_PATH] = L"";
    if (FAILED(bin.GetDetailsOf(item, column, &details)) ||
        FAILED(StrRetToBufW(&details.str, item, text, MAX_PATH)))
        return L"";
    return text;
}

struct ItemIdList {
    ITEMIDLIST* list = nullptr;
    ~ItemIdList() { CoTaskMemFree(list); }
};
} // namespace

// The count needs folder_, which is declared before before_ and so is set first.
RecycleBinWatch::RecycleBinWatch(const std::string& folder)
    : folder_(TextToWide(folder)), before_(Count()) {}

std::map<std::wstring, int> RecycleBinWatch::Count() const {
    TComPtr<IShellFolder> desktop;
    ItemIdList binList;
    TComPtr<IShellFolder2> bin;
    TComPtr<IEnumIDList> items;
    // EnumObjects must give S_OK itself: S_FALSE passes for success but comes without an
    // enumerator.
    if (FAILED(SHGetDesktopFolder(desktop.Out())) ||
        FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &binList.list)) ||
        FAILED(desktop->BindToObject(binList.list, nullptr, IID_IShellFolder2, bin.OutVoid())) ||
        bin->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                         items.Out()) != S_OK)
        throw std::runtime_error("the shell cannot list its recycle bin");
    std::map<std::wstring, int> count;
    ItemIdList item;
    while (items->Next(1, &item.list, nullptr) == S_OK) {
        // Compares the whole path without regard to case; items from subfolders do not count.
        if (lstrcmpiW(Detail(*bin.Get(), item.list, OriginColumn).c_str(), folder_.c_str()) == 0)
            ++count[Detail(*bin.Get(), item.list, NameColumn)];
        // The pointer is cleared as the item is freed, so the destructor cannot free it again.
        CoTaskMemFree(std::exchange(item.list, nullptr));
    }
    return count;
}

std::vector<std::wstring> RecycleBinWatch::Gained() const {
    std::vector<std::wstring> gained;
    for (const auto& [name, now] : Count()) {
        const auto before = before_.find(name);
        // A name held twice before and three times now is listed once; one still held twice is
        // not.
        if (now > (before == before_.end() ? 0 : before->second))
            gained.push_back(name);
    }
    return gained;
}
