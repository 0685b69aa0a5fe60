// Starts tessaline.exe as a user would and looks at it from outside.
#include "DialogAnswerer.h"
#include "Input.h"
#include "BitmapSamples.h"
#include "MessagePump.h"
#include "SavedRegistryKey.h"
#include "TempFolder.h"
#include <algorithm>
#include <commctrl.h>
#include <cstring>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Memory in the other process, for the controls' messages that carry pointers.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, size_t size)
        : process_(process),
          address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    ~RemoteMemory() { VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
    char* Address() const { return static_cast<char*>(address_); }
    void Write(size_t offset, const void* data, size_t size) {
        WriteProcessMemory(process_, Address() + offset, data, size, nullptr);
    }
    void Read(size_t offset, void* data, size_t size) const {
        ReadProcessMemory(process_, Address() + offset, data, size, nullptr);
    }

private:
    HANDLE process_;
    void* address_;
};

struct ChildSearch {
    const char* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM parameter) {
    auto& search = *reinterpret_cast<ChildSearch*>(parameter);
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, search.className) == 0)
        search.found.push_back(child);
    return TRUE;
}

std::string Utf16ToAnsi(const wchar_t* text) {
    char ansi[512] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
    return ansi;
}

// The program in a start folder of its own, holding what a user unzips.
struct ProgramFixture : testing::Test {
    // The program keeps its tools in the registry this test shares with it.
    SavedRegistryKey registry;
    TempFolder start;
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    ProgramFixture() {
        for (const char* name : {"tessaline.exe", "ifwic.spi"})
            start.Write(name, Bytes(ReadFile(std::string(TESSALINE_DIST) + "/" + name)));
    }

    ~ProgramFixture() override {
        if (process.hProcess) {
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, 5000);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }

    void Start() {
        STARTUPINFOA startup{sizeof startup};
        std::string command = "\"" + start.PathOf("tessaline.exe") + "\"";
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   start.Path().c_str(), &startup, &process));
        PumpUntil([&] { return !ProcessWindows("TMainWindow", process.dwProcessId).empty(); },
                  20000);
        const std::vector<HWND> found = ProcessWindows("TMainWindow", process.dwProcessId);
        window = found.empty() ? nullptr : found[0];
        ASSERT_NE(window, nullptr) << "no main window";
        SetForegroundWindow(window);
        PumpFor(500);
    }

    std::vector<HWND> Children(const char* className) {
        ChildSearch search{className, {}};
        EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    std::string TreeItemText(HWND tree, HTREEITEM item) {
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
        return Utf16ToAnsi(text);
    }

    template <class T> T RemoteCall(HWND control, UINT msg, WPARAM wParam, const T& in) {
        RemoteMemory memory(process.hProcess, sizeof(T));
        memory.Write(0, &in, sizeof in);
        SendMessageW(control, msg, wParam, reinterpret_cast<LPARAM>(memory.Address()));
        T out{};
        memory.Read(0, &out, sizeof out);
        return out;
    }

    std::vector<std::pair<HTREEITEM, std::string>> TreeChildren(HWND tree, HTREEITEM parent) {
        std::vector<std::pair<HTREEITEM, std::string>> children;
        for (auto child = reinterpret_cast<HTREEITEM>(
                 SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
             child; child = reinterpret_cast<HTREEITEM>(SendMessageA(
                        tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
            children.emplace_back(child, TreeItemText(tree, child));
        return children;
    }

    // Clicks a tree item's text as a user would; a key opens it.
    void ClickTreeItem(HWND tree, HTREEITEM item, bool open) {
        SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        // The rectangle goes in holding the item it asks about.
        RECT rect{};
        std::memcpy(&rect, &item, sizeof item);
        rect = RemoteCall(tree, TVM_GETITEMRECT, TRUE, rect);
        ClickAt(tree, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        if (open)
            PressKey(VK_RIGHT);
        PumpFor(300);
    }

    // Opens the tree down to the folder, clicking one level after another.
    bool ClickFolder(const std::string& folder) {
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
    void Screenshot(const std::string& name, HWND shown = nullptr) {
        const std::string import = "/usr/bin/import";
        if (GetFileAttributesA(("Z:" + import).c_str()) == INVALID_FILE_ATTRIBUTES)
            return;
        PumpFor(300);
        RECT r;
        GetWindowRect(shown ? shown : window, &r);
        const std::string path = std::string(TESSALINE_SCREENSHOTS) + "/" + name + ".png";
        std::string command = import + " -window root -crop " + std::to_string(r.right - r.left) +
                              "x" + std::to_string(r.bottom - r.top) + "+" +
                              std::to_string(r.left) + "+" + std::to_string(r.top) + " " + path;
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

    static bool MenuShown() {
        HWND menu = FindWindowA("#32768", nullptr);
        return menu && IsWindowVisible(menu);
    }

    bool MenuOpens(WORD accelerator) {
        PressChord({VK_MENU, accelerator});
        const bool open = PumpUntil(MenuShown, 2000);
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
        PumpUntil([] { return !MenuShown(); }, 2000);
        return open;
    }
};
} // namespace

TEST_F(ProgramFixture, MainWindowShowsWhatAUserExpects) {
    ASSERT_NO_FATAL_FAILURE(Start());
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Tessaline");
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 640) / 2);
    EXPECT_NE(GetMenu(window), nullptr);

    // The drive list holds every drive by its shell name.
    char drives[128] = "";
    GetLogicalDriveStringsA(sizeof drives, drives);
    int driveCount = 0;
    for (const char* root = drives; *root; root += std::strlen(root) + 1)
        ++driveCount;
    HWND driveList = nullptr;
    for (HWND combo : Children("ComboBox"))
        if (GetWindowLongA(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED)
            driveList = combo;
    ASSERT_NE(driveList, nullptr);
    ASSERT_EQ(SendMessageA(driveList, CB_GETCOUNT, 0, 0), driveCount);
    wchar_t selected[128] = L"";
    SendMessageW(driveList, CB_GETLBTEXT, SendMessageA(driveList, CB_GETCURSEL, 0, 0),
                 reinterpret_cast<LPARAM>(selected));
    const std::string startDrive = start.Path().substr(0, 2);
    EXPECT_NE(Utf16ToAnsi(selected).find(startDrive), std::string::npos) << Utf16ToAnsi(selected);

    // The tree shows the start drive's folders, in the system's word order.
    const std::vector<HWND> trees = Children("SysTreeView32");
    ASSERT_EQ(trees.size(), 1u);
    auto root = reinterpret_cast<HTREEITEM>(SendMessageA(trees[0], TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(TreeItemText(trees[0], root).find(startDrive), std::string::npos);
    std::vector<std::string> folders;
    for (auto child = reinterpret_cast<HTREEITEM>(
             SendMessageA(trees[0], TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
         child; child = reinterpret_cast<HTREEITEM>(SendMessageA(
                    trees[0], TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
        folders.push_back(TreeItemText(trees[0], child));
    EXPECT_NE(std::find(folders.begin(), folders.end(), "windows"), folders.end());
    for (size_t i = 1; i < folders.size(); ++i)
        EXPECT_LT(lstrcmpA(folders[i - 1].c_str(), folders[i].c_str()), 0);

    // The list is empty and in the thumbnail style.
    const std::vector<HWND> lists = Children("SysListView32");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(SendMessageA(lists[0], LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(GetWindowLongA(lists[0], GWL_STYLE) & LVS_TYPEMASK, LVS_ICON);
    Screenshot("main-window");
}

TEST_F(ProgramFixture, MenusOpenAboutShowsTheVersionAndExitEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (WORD accelerator : {'F', 'V', 'O', 'H'})
        EXPECT_TRUE(MenuOpens(accelerator)) << static_cast<char>(accelerator);

    PressChord({VK_MENU, 'H'});
    PressKey('A');
    HWND about = nullptr;
    PumpUntil([&] {
        about = FindWindowA("#32770", "ﾊﾞｰｼﾞｮﾝ情報");
        return about != nullptr;
    });
    ASSERT_NE(about, nullptr);
    HWND text = nullptr;
    for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = "";
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Static") == 0 && GetWindowTextLengthA(child) > 0)
            text = child;
    }
    ASSERT_NE(text, nullptr);
    wchar_t message[128] = L"";
    GetWindowTextW(text, message, 128);
    EXPECT_EQ(Utf16ToAnsi(message), "Tessaline Ver 1.30\nCopyright (C) 2026 Zelk");
    Screenshot("about-box", about);
    SendMessageA(about, WM_COMMAND, IDOK, 0);
    PumpFor(200);

    PressChord({VK_MENU, 'F'});
    PressKey('X');
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

namespace {
std::vector<unsigned char> SolidBitmap(int width, int height, std::uint32_t color) {
    BitmapSample sample;
    sample.Width = width;
    sample.Height = height;
    sample.Pattern = [color](int, int) { return color; };
    return MakeBitmapFile(sample);
}

// The bounding box of the pixels of one colour inside a screen rectangle.
RECT FindColour(const RECT& area, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (GetPixel(screen, x, y) == colour) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    ReleaseDC(nullptr, screen);
    return box;
}
} // namespace

TEST_F(ProgramFixture, ClickingAFolderShowsItsThumbnails) {
    start.MakeFolder("samples");
    start.Write("samples\\full.bmp", SolidBitmap(96, 96, 0x0000FF));
    start.Write("samples\\wide.bmp", SolidBitmap(640, 480, 0x0000FF));
    start.Write("samples\\small.bmp", SolidBitmap(50, 30, 0xFF0000));
    start.Write("samples\\photo.jpg",
                Bytes(ReadFile(std::string(TESSALINE_FIXTURES) + "/progressive.jpg")));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(ClickFolder(start.PathOf("samples")));
    const std::vector<HWND> lists = Children("SysListView32");
    ASSERT_EQ(lists.size(), 1u);
    HWND list = lists[0];
    ASSERT_TRUE(PumpUntil([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 4; }, 10000));
    PumpFor(500);

    std::map<std::string, RECT> icons;
    for (int i = 0; i < 4; ++i) {
        struct {
            LVITEMW item;
            wchar_t text[64];
        } query{};
        query.item.cchTextMax = 64;
        RemoteMemory memory(process.hProcess, sizeof query);
        query.item.pszText = reinterpret_cast<wchar_t*>(memory.Address() + sizeof(LVITEMW));
        memory.Write(0, &query, sizeof query);
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(memory.Address()));
        memory.Read(0, &query, sizeof query);
        RECT icon{LVIR_ICON};
        icon = RemoteCall(list, LVM_GETITEMRECT, i, icon);
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&icon), 2);
        icons[Utf16ToAnsi(query.text)] = icon;
    }
    ASSERT_EQ(icons.size(), 4u);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // A picture of the cell's size shows where the cells lie in their icons.
    const RECT full = FindColour(icons["full.bmp"], red);
    ASSERT_EQ(full.right - full.left, 96);
    ASSERT_EQ(full.bottom - full.top, 96);
    const POINT cell{full.left - icons["full.bmp"].left, full.top - icons["full.bmp"].top};
    auto cellOf = [&](const char* name) {
        return POINT{icons[name].left + cell.x, icons[name].top + cell.y};
    };
    const RECT wide = FindColour(icons["wide.bmp"], red);
    EXPECT_EQ(wide.top - cellOf("wide.bmp").y, 12);
    EXPECT_EQ(wide.bottom - 1 - cellOf("wide.bmp").y, 82) << "rows 12 to 82 of the cell";
    EXPECT_EQ(wide.right - wide.left, 96);
    const RECT small = FindColour(icons["small.bmp"], blue);
    EXPECT_EQ(small.left - cellOf("small.bmp").x, 23);
    EXPECT_EQ(small.top - cellOf("small.bmp").y, 33);
    EXPECT_EQ(small.right - small.left, 50);
    Screenshot("thumbnails");
}
