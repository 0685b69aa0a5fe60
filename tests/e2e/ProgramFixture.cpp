#include "ProgramFixture.h"
#include "BitmapSamples.h"
#include "Input.h"
#include "MessagePump.h"
#include "DialogAnswerer.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cstring>

std::vector<unsigned char> SolidBitmap(int width, int height, std::uint32_t color) {
    BitmapSample sample;
    sample.Width = width;
    sample.Height = height;
    sample.Pattern = [color](int, int) { return color; };
    return MakeBitmapFile(sample);
}

RemoteMemory::RemoteMemory(HANDLE process, size_t size)
    : process_(process),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}

RemoteMemory::~RemoteMemory() {
    VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

void RemoteMemory::Write(size_t offset, const void* data, size_t size) {
    WriteProcessMemory(process_, Address() + offset, data, size, nullptr);
}

void RemoteMemory::Read(size_t offset, void* data, size_t size) const {
    ReadProcessMemory(process_, Address() + offset, data, size, nullptr);
}

namespace {
struct ChildSearch {
    const char* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM parameter) noexcept {
    auto& search = *reinterpret_cast<ChildSearch*>(parameter);
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, search.className) == 0)
        search.found.push_back(child);
    return TRUE;
}
} // namespace

ProgramFixture::ProgramFixture() {
    for (const char* name : {"tessaline.exe", "spihost.exe", "ifwic.spi"})
        start.Write(name, FileBytes(std::string(TESSALINE_DIST) + "/" + name));
}

ProgramFixture::~ProgramFixture() {
    if (process.hProcess) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

void ProgramFixture::Start() {
    STARTUPINFOA startup{sizeof startup};
    std::string command = "\"" + start.PathOf("tessaline.exe") + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               start.Path().c_str(), &startup, &process));
    PumpUntil([&] { return !ProcessWindows("TMainWindow", process.dwProcessId).empty(); }, 20000);
    const std::vector<HWND> found = ProcessWindows("TMainWindow", process.dwProcessId);
    window = found.empty() ? nullptr : found[0];
    ASSERT_NE(window, nullptr) << "no main window";
    SetForegroundWindow(window);
    PumpFor(500);
}

std::vector<HWND> ProgramFixture::Children(const char* className) {
    ChildSearch search{className, {}};
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string ProgramFixture::TreeItemText(HWND tree, HTREEITEM item) {
    RemoteMemory memory(process.hProcess, sizeof(TVITEMW) + 512);
    TVITEMW query{};
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = reinterpret_cast<wchar_t*>(memory.Address() + sizeof(TVITEMW));
    query.cchTextMax = 255;
    memory.Write(0, &query, sizeof query);
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.Address()));
    wchar_t text[256] = L"";
    memory.Read(sizeof(TVITEMW), text, sizeof text - sizeof(wchar_t));
    return AnsiForDisplay(text);
}

std::vector<std::pair<HTREEITEM, std::string>> ProgramFixture::TreeChildren(HWND tree,
                                                                            HTREEITEM parent) {
    std::vector<std::pair<HTREEITEM, std::string>> children;
    for (auto child = reinterpret_cast<HTREEITEM>(
             SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
         child; child = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                 reinterpret_cast<LPARAM>(child))))
        children.emplace_back(child, TreeItemText(tree, child));
    return children;
}

// Clicks a tree item's text as a user would; a key opens it.
void ProgramFixture::ClickTreeItem(HWND tree, HTREEITEM item, bool open) {
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    // The rectangle goes in holding the item it asks about.
    RECT rect{};
    std::memcpy(&rect, &item, sizeof item);
    rect = RemoteCall(tree, TVM_GETITEMRECT, TRUE, rect);
    ClickAt(tree, Centre(rect));
    if (open)
        PressKey(VK_RIGHT);
    PumpFor(300);
}

// Opens the tree down to the folder, clicking one level after another.
bool ProgramFixture::ClickFolder(const std::string& folder) {
    const std::vector<HWND> trees = Children("SysTreeView32");
    if (trees.size() != 1)
        return false;
    HTREEITEM node =
        reinterpret_cast<HTREEITEM>(SendMessageA(trees[0], TVM_GETNEXTITEM, TVGN_ROOT, 0));
    size_t from = 3; // past the drive's root
    while (from < folder.size()) {
        const size_t end = std::min(folder.find('\\', from), folder.size());
        const std::string name = folder.substr(from, end - from);
        HTREEITEM next = nullptr;
        for (const auto& child : TreeChildren(trees[0], node))
            if (lstrcmpiA(child.second.c_str(), name.c_str()) == 0)
                next = child.first;
        if (!next)
            return false;
        const bool last = end >= folder.size();
        ClickTreeItem(trees[0], next, !last);
        node = next;
        from = end + 1;
    }
    return true;
}

// Saves what the user sees, where anyone can look at it.
void ProgramFixture::Screenshot(const std::string& name, HWND shown) {
    const std::string import = "/usr/bin/import";
    if (GetFileAttributesA(("Z:" + import).c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    PumpFor(300);
    RECT r;
    GetWindowRect(shown ? shown : window, &r);
    const std::string path = std::string(TESSALINE_SCREENSHOTS) + "/" + name + ".png";
    std::string command = import + " -window root -crop " + std::to_string(r.right - r.left) + "x" +
                          std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+" +
                          std::to_string(r.top) + " " + path;
    const std::string written = "Z:" + path;
    DeleteFileA(written.c_str());
    STARTUPINFOA startup{sizeof startup};
    PROCESS_INFORMATION shot{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &shot));
    CloseHandle(shot.hProcess);
    CloseHandle(shot.hThread);
    // A program of the host cannot be waited for from here: wait for its file.
    LONGLONG size = -1;
    PumpUntil(
        [&] {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (!GetFileAttributesExA(written.c_str(), GetFileExInfoStandard, &data))
                return false;
            const LONGLONG now = (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            const bool settled = now > 0 && now == size;
            size = now;
            return settled;
        },
        20000);
    std::printf("screenshot: %s\n", path.c_str());
}

bool ProgramFixture::MenuShown() {
    HWND menu = FindWindowA("#32768", nullptr);
    return menu && IsWindowVisible(menu);
}

bool ProgramFixture::MenuOpens(WORD accelerator) {
    PressChord({VK_MENU, accelerator});
    const bool open = PumpUntil(MenuShown, 2000);
    PressKey(VK_ESCAPE);
    PressKey(VK_ESCAPE);
    PumpUntil([] { return !MenuShown(); }, 2000);
    return open;
}

HWND ProgramFixture::List() {
    const std::vector<HWND> lists = Children("SysListView32");
    return lists.size() == 1 ? lists[0] : nullptr;
}

HWND ProgramFixture::ListFolder(const std::string& folder, int rows) {
    HWND list = List();
    if (!list || !ClickFolder(folder) ||
        !PumpUntil([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == rows; }, 10000))
        return nullptr;
    PumpFor(500);
    return list;
}

POINT ProgramFixture::Centre(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

std::string ProgramFixture::ListItemText(HWND list, int index) {
    struct {
        LVITEMW item;
        wchar_t text[256];
    } query{};
    query.item.cchTextMax = 256;
    RemoteMemory memory(process.hProcess, sizeof query);
    query.item.pszText = reinterpret_cast<wchar_t*>(memory.Address() + sizeof(LVITEMW));
    memory.Write(0, &query, sizeof query);
    SendMessageW(list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(memory.Address()));
    memory.Read(0, &query, sizeof query);
    return AnsiForDisplay(query.text);
}

RECT ProgramFixture::ListItemRect(HWND list, int index, int part) {
    RECT rect{part};
    return RemoteCall(list, LVM_GETITEMRECT, index, rect);
}
