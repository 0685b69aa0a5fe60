// The least a start-up can cost, for the start-up benchmark: a window with a
// tree view of the current drive's first level of folders, made and shown the
// plain Win32 way.
#include <windows.h>
#include <commctrl.h>
#include <string>

namespace {
LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    if (msg == WM_DESTROY) {
        // Makes GetMessageA return 0, which ends the loop in WinMain.
        PostQuitMessage(0);
        return 0;
    }
    if (msg == WM_SIZE) {
        // The tree is the window's only child, so GW_CHILD finds it without a stored handle.
        // lParam holds the client width in its low word and the height in its high word.
        MoveWindow(GetWindow(window, GW_CHILD), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::string& text) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    // Sorts the item among its siblings by text, so the order in which folders are found doesn't
    // matter.
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT;
    // The message only reads the text and the tree keeps its own copy, so the string need only
    // outlive the call.
    insert.item.pszText = const_cast<char*>(text.c_str());
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void ShowFirstLevel(HWND tree) {
    char current[MAX_PATH] = "C:\\";
    GetCurrentDirectoryA(MAX_PATH, current);
    // Keeps the drive alone: "D:\Work\src" gives "D:\", and the search below then runs on "D:\*".
    const std::string root = std::string(current, 2) + "\\";
    const HTREEITEM top = Insert(tree, TVI_ROOT, root);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((root + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
                Insert(tree, top, name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Comes after the loop because an item without children can't be expanded.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top));
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
    // Registers the tree view's window class, without which creating the tree below could fail.
    InitCommonControlsEx(&controls);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour given as a class brush must be its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "BareWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Bare window", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr,
                                  instance, nullptr);
    HWND tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                    TVS_LINESATROOT,
                                0, 0, 640, 480, window, nullptr, instance, nullptr);
    // Filled while the window is still hidden, so the folders are there when it first appears.
    ShowFirstLevel(tree);
    ShowWindow(window, show);
    MSG message;
    // Ends on 0 for WM_QUIT and also on -1, which reports an error.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
