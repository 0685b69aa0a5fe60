#pragma once

// Starts tessaline.exe as a user would and looks at it from outside.
#include "RedirectedKnownFolder.h"
#include "SavedRegistryKey.h"
#include "sysutils/SysUtils.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>
#include <commctrl.h>

std::vector<unsigned char> SolidBitmap(int width, int height, std::uint32_t color);

// Memory in the other process, for the controls' messages that carry pointers.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, size_t size);
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    ~RemoteMemory();
    char* Address() const { return static_cast<char*>(address_); }
    void Write(size_t offset, const void* data, size_t size);
    void Read(size_t offset, void* data, size_t size) const;

private:
    HANDLE process_;
    void* address_;
};

// The program in a start folder of its own, holding what a user unzips.
struct ProgramFixture : testing::Test {
    // The program keeps its tools in the registry this test shares with it.
    SavedRegistryKey registry;
    TempFolder start;
    // The program keeps its thumbnails in the local application data folder,
    // here one of the test's own.
    TempFolder appData;
    RedirectedKnownFolder localAppData{FOLDERID_LocalAppData, "Local AppData", appData.PathOf(L"Local")};
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    ProgramFixture();
    ~ProgramFixture() override;

    void Start();
    // Ends the program if it still runs and waits for it and for every process
    // it started; one that outlives it is ended and named in the output.
    void EndProgram();
    // Starts the program without waiting for its window.
    void Launch();
    std::vector<HWND> Children(const char* className);

    // The control's answer to a message whose parameter points to a T.
    template <class T> T RemoteCall(HWND control, UINT msg, WPARAM wParam, const T& in) {
        RemoteMemory memory(process.hProcess, sizeof(T));
        memory.Write(0, &in, sizeof in);
        SendMessageW(control, msg, wParam, reinterpret_cast<LPARAM>(memory.Address()));
        T out{};
        memory.Read(0, &out, sizeof out);
        return out;
    }

    // Makes a window of the program the foreground window and waits until it
    // is, with the program's thread back at its messages.
    testing::AssertionResult BringToFront(HWND shown);
    // Waits until the program's thread has handled what was sent before.
    void RoundTrip();

    // The drive list, which the program disables while it lists a folder.
    HWND DriveList();
    bool Listing();

    HWND Tree();
    std::string TreeItemText(HWND tree, HTREEITEM item);
    std::vector<std::pair<HTREEITEM, std::string>> TreeChildren(HWND tree, HTREEITEM parent);
    // Clicks the folder in the tree, opening it one level after another as a
    // user would, and waits until the folder is selected and listed.
    testing::AssertionResult ClickFolder(const std::string& folder);
    // Clicks an item's text, as a user does, and does not wait.
    void ClickTreeItem(HWND tree, HTREEITEM item);
    // Opens the selected node and waits until it shows the child of that name.
    testing::AssertionResult OpenToChild(HWND tree, HTREEITEM node, const std::string& name,
                                         HTREEITEM& child);
    // Clicks an item's text and waits until it is the selection and listed.
    testing::AssertionResult SelectTreeItem(HWND tree, HTREEITEM item);
    // A node's children, whether it is open, the selection, whether a listing runs.
    std::string TreeSeen(HWND tree, HTREEITEM node);

    // The one list view of the window.
    HWND List();
    // Clicks the folder in the tree and waits until its listing has ended with
    // that many rows; the list, or null (and a failure saying why) when not.
    HWND ListFolder(const std::string& folder, int rows);
    int RowCount(HWND list);
    int SelectedCount(HWND list);
    // The rows' names, for a failure message.
    std::string RowsSeen(HWND list);
    // The middle of a rectangle, where a user clicks.
    static POINT Centre(const RECT& rect);
    // A row's caption, or the text of a later column, as the list shows it.
    std::string ListItemText(HWND list, int index, int column = 0);
    // A list item's rectangle (LVIR_ICON, LVIR_BOUNDS...) in the list's client area.
    RECT ListItemRect(HWND list, int index, int part);

    // Saves what the user sees, where anyone can look at it.
    void Screenshot(const std::string& name, HWND shown = nullptr);

    static bool MenuShown();
    // Waits until a popup or drop-down menu is shown, or none is.
    static testing::AssertionResult AwaitMenu(bool shown);
    testing::AssertionResult MenuOpens(WORD accelerator);
};
