// Starts tessaline.exe as a user would and looks at it from outside.
#include "DialogAnswerer.h"
#include "Input.h"
#include "MessagePump.h"
#include "TempFolder.h"
#include <algorithm>
#include <commctrl.h>
#include <cstring>
#include <fstream>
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

struct Found {
    DWORD process;
    HWND window = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM parameter) {
    auto& found = *reinterpret_cast<Found*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (process == found.process && IsWindowVisible(window) &&
        std::string(className) == "TMainWindow")
        found.window = window;
    return found.window == nullptr;
}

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
        Found found{process.dwProcessId};
        PumpUntil(
            [&] {
                EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&found));
                return found.window != nullptr;
            },
            20000);
        window = found.window;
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
        STARTUPINFOA startup{sizeof startup};
        PROCESS_INFORMATION shot{};
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &shot));
        WaitForSingleObject(shot.hProcess, 20000);
        CloseHandle(shot.hProcess);
        CloseHandle(shot.hThread);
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
