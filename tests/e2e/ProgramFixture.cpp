/*
 * Drives the built program from outside, as a separate process in its own temporary folder,
 * through window messages and simulated input. The constructor copies the program there, Launch
 * starts it, Start also waits for its main window, and EndProgram ends it together with its
 * descendants. The process and window members are shared by the helpers, so the program must be
 * running and window set before controls are sought. ListFolder takes the longest path:
 * ClickFolder walks the tree with OpenToChild and SelectTreeItem, and then the rows are counted.
 */
#include "ProgramFixture.h"
#include "BitmapSamples.h"
#include "Input.h"
#include "MessagePump.h"
#include "DialogAnswerer.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cstdio>
#include <tlhelp32.h>
#include <cstring>

std::vector<unsigned char> SolidBitmap(int width, int height, std::uint32_t color) {
    BitmapSample sample;
    sample.Width = width;
    sample.Height = height;
    // The pattern ignores both coordinates, which gives a picture of a single colour.
    sample.Pattern = [color](int, int) { return color; };
    return MakeBitmapFile(sample);
}

// The address is valid in the other process and must not be dereferenced here; Write and Read copy
// across. The process handle is borrowed and has to stay open as long as this object lives.
RemoteMemory::RemoteMemory(HANDLE process, size_t size)
    : process_(process),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}

RemoteMemory::~RemoteMemory() {
    // MEM_RELEASE demands a size of 0 and gives back the whole block.
    VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

void RemoteMemory::Write(size_t offset, const void* data, size_t size) {
    WriteProcessMemory(process_, Address() + offset, data, size, nullptr);
}

void RemoteMemory::Read(size_t offset, void* data, size_t size) const {
    ReadProcessMemory(process_, Address() + offset, data, size, nullptr);
}

namespace {
// Travels through EnumChildWindows as its parameter: the class name goes in and the matching
// windows come out.
struct ChildSearch {
    const char* className;
    std::vector<HWND> found;
};

// Called by Windows, through whose code no exception may pass, hence noexcept.
BOOL CALLBACK CollectChild(HWND child, LPARAM parameter) noexcept {
    auto& search = *reinterpret_cast<ChildSearch*>(parameter);
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    // Window class names do not distinguish case.
    if (lstrcmpiA(className, search.className) == 0)
        search.found.push_back(child);
    // TRUE carries the enumeration on, so that further matches are gathered too.
    return TRUE;
}
} // namespace

ProgramFixture::ProgramFixture() {
    // Copies let a test add or delete files beside the program without touching the distribution.
    for (const char* name : {"tessaline.exe", "spihost.exe", "ifwic.spi"})
        start.Write(name, FileBytes(std::string(TESSALINE_DIST) + "/" + name));
}

ProgramFixture::~ProgramFixture() {
    EndProgram();
}

namespace {
// The handle is open, and whoever receives this has to close it. The id serves for comparing and
// the name for the report.
struct Descendant {
    HANDLE process;
    DWORD id;
    std::string name;
};

// The processes that the one started and those they started, open to be waited for.
std::vector<Descendant> OpenDescendants(DWORD root) {
    std::vector<PROCESSENTRY32W> all;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {};
    PROCESSENTRY32W entry{sizeof entry};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        all.push_back(entry);
    CloseHandle(snapshot);
    // The list grows while the loop runs over it, which is how grandchildren are reached: if 10
    // started 20 and 20 started 30, it becomes 10, 20, 30. The loop goes by index because
    // push_back may move the elements.
    std::vector<DWORD> tree{root};
    std::vector<Descendant> found;
    for (size_t i = 0; i < tree.size(); ++i)
        for (const PROCESSENTRY32W& process : all)
            if (process.th32ParentProcessID == tree[i] && process.th32ProcessID != root) {
                tree.push_back(process.th32ProcessID);
                // A process that cannot be opened is left out of the result but stays in the tree,
                // so its own children are still looked for.
                if (HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                                process.th32ProcessID))
                    found.push_back({opened, process.th32ProcessID, WideToText(process.szExeFile)});
            }
    return found;
}

// The standard handles of a program the test starts: anything it leaves
// running would otherwise hold the test's own output open, and CTest waits
// for that output to end.
struct NullStandardHandles {
    HANDLE null;
    NullStandardHandles() {
        // TRUE makes the handle inheritable; without that the started program could not use it.
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        null = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherited, OPEN_EXISTING, 0, nullptr);
    }
    // A copy would close the same handle a second time.
    NullStandardHandles(const NullStandardHandles&) = delete;
    NullStandardHandles& operator=(const NullStandardHandles&) = delete;
    ~NullStandardHandles() { CloseHandle(null); }
    // The result holds the bare handle, so it may be used just as long as this object lives.
    STARTUPINFOA Startup() const {
        STARTUPINFOA startup{sizeof startup};
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = null;
        return startup;
    }
};

bool StartProcess(const std::string& command, const char* folder, PROCESS_INFORMATION& started) {
    // Has to live until CreateProcessA returns; from then on the new process has its own inherited
    // handle.
    const NullStandardHandles standard;
    STARTUPINFOA startup = standard.Startup();
    std::string line = command; // CreateProcess may write to it
    // Handles must be inherited for the standard ones to arrive. The caller has to close the two
    // handles in started.
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder,
                          &startup, &started);
}
} // namespace

void ProgramFixture::EndProgram() {
    // Nothing was launched, or the process has been cleared by an earlier call.
    if (!process.hProcess)
        return;
    const DWORD program = process.dwProcessId;
    // Looked up before the program is ended: once a process in the middle of the chain is gone,
    // those below it can no longer be traced to the program.
    std::vector<Descendant> descendants = OpenDescendants(program);
    // A wait of 0 ms just asks whether the program is still running.
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
    // Those started since the first look still name the program as their parent.
    for (const Descendant& late : OpenDescendants(program)) {
        // The second look opens the known processes again, so the extra handle is closed and the
        // first one kept.
        if (std::any_of(descendants.begin(), descendants.end(),
                        [&](const Descendant& known) { return known.id == late.id; }))
            CloseHandle(late.process);
        else
            descendants.push_back(late);
    }
    // A plug-in host ends by itself once its program is gone; one that does not
    // is ended here, so that it holds nothing of the next test's.
    const DWORD deadline = GetTickCount() + 30000;
    for (const Descendant& left : descendants) {
        const DWORD now = GetTickCount();
        // The 30 seconds are shared, not given to each process: if the first takes 20, the second
        // gets 10. Past the deadline the wait is 0 and just tests the process.
        const DWORD wait = now < deadline ? deadline - now : 0;
        if (WaitForSingleObject(left.process, wait) == WAIT_TIMEOUT) {
            std::printf("%s (process %lu) outlived the program: ended\n", left.name.c_str(),
                        left.id);
            TerminateProcess(left.process, 1);
        }
        CloseHandle(left.process);
    }
}

void ProgramFixture::Launch() {
    // The quotation marks keep a path with spaces together as the program's name.
    std::string command = "\"" + start.PathOf("tessaline.exe") + "\"";
    // Fills in process and returns without waiting for a window; window is left as it was.
    ASSERT_TRUE(StartProcess(command, start.Path().c_str(), process));
}

void ProgramFixture::Start() {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(AwaitState(
        "the program's main window",
        [&] { return !ProcessWindows("TMainWindow", process.dwProcessId).empty(); },
        [&] {
            // Used for the failure message, to tell a program that has ended from one that is
            // still without its window.
            return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0
                       ? std::string("the program ended")
                       : std::string("no visible main window");
        }));
    window = ProcessWindows("TMainWindow", process.dwProcessId).front();
    // Simulated keys go to the window in front, so the tests need this before they press any.
    ASSERT_TRUE(BringToFront(window));
}

testing::AssertionResult ProgramFixture::BringToFront(HWND shown) {
    const testing::AssertionResult front = AwaitForeground(shown);
    // Done whether or not the window came to the front, and the result of the wait is returned
    // unchanged.
    RoundTrip();
    return front;
}

void ProgramFixture::RoundTrip() {
    // A sent message is handled only once the thread asks for messages again.
    SendMessageW(window, WM_NULL, 0, 0);
}

HWND ProgramFixture::DriveList() {
    // The owner-drawn style tells the drive list from the filter, which has the same class.
    for (HWND combo : Children("ComboBox"))
        if (GetWindowLongA(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED)
            return combo;
    return nullptr;
}

bool ProgramFixture::Listing() {
    // The program keeps its drive list disabled while it lists a folder, and that serves as the
    // sign of a running listing.
    return !IsWindowEnabled(DriveList());
}

std::vector<HWND> ProgramFixture::Children(const char* className) {
    ChildSearch search{className, {}};
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ProgramFixture::Tree() {
    const std::vector<HWND> trees = Children("SysTreeView32");
    // Several trees give null just as none does, so that a test does not work on the wrong one by
    // chance.
    return trees.size() == 1 ? trees[0] : nullptr;
}

std::string ProgramFixture::TreeItemText(HWND tree, HTREEITEM item) {
    // The block holds the structure and behind it 512 bytes, room for 256 wide characters. The
    // tree view follows the pointer in its own process, so the text must lie in this block too.
    // The structure is copied byte for byte, so both processes need the same pointer size.
    RemoteMemory memory(process.hProcess, sizeof(TVITEMW) + 512);
    TVITEMW query{};
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = reinterpret_cast<wchar_t*>(memory.Address() + sizeof(TVITEMW));
    query.cchTextMax = 255;
    memory.Write(0, &query, sizeof query);
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.Address()));
    wchar_t text[256] = L"";
    // Reads 255 of the 256 characters, so the last one stays zero and ends the text.
    memory.Read(sizeof(TVITEMW), text, sizeof text - sizeof(wchar_t));
    return WideToText(text);
}

std::vector<std::pair<HTREEITEM, std::string>> ProgramFixture::TreeChildren(HWND tree,
                                                                            HTREEITEM parent) {
    std::vector<std::pair<HTREEITEM, std::string>> children;
    // Items are passed as plain handles, so the walk from the first child along its siblings needs
    // no remote memory; just the texts do.
    for (auto child = reinterpret_cast<HTREEITEM>(
             SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
         child; child = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                 reinterpret_cast<LPARAM>(child))))
        children.emplace_back(child, TreeItemText(tree, child));
    return children;
}

void ProgramFixture::ClickTreeItem(HWND tree, HTREEITEM item) {
    // An item scrolled out of view has no rectangle to ask for and could not be clicked.
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    // The rectangle goes in holding the item it asks about.
    RECT rect{};
    std::memcpy(&rect, &item, sizeof item);
    // TRUE asks for the rectangle of the text alone, so that the click lands on the label and not
    // elsewhere in the row.
    rect = RemoteCall(tree, TVM_GETITEMRECT, TRUE, rect);
    ClickAt(tree, Centre(rect));
}

testing::AssertionResult ProgramFixture::SelectTreeItem(HWND tree, HTREEITEM item) {
    // The selection is asked by a sent message, which the program handles only
    // between the files it lists, or after its listing: the drive list tells which.
    const auto selected = [&] {
        // Both have to hold: the item can be selected while its folder is still being listed.
        return SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) ==
                   reinterpret_cast<LRESULT>(item) &&
               !Listing();
    };
    // A click the tree did not take (seen once, the whole suite running) is
    // given again, five clicks in the usual 30 s.
    testing::AssertionResult state = testing::AssertionFailure();
    // The initial failure lets the loop begin and a success ends it. What is returned is the state
    // after the last click made, so its message tells what was seen then.
    for (int click = 1; click <= 5 && !state; ++click) {
        ClickTreeItem(tree, item);
        state = AwaitState("\"" + TreeItemText(tree, item) + "\" selected and listed after " +
                               std::to_string(click) + " clicks",
                           selected, [&] { return TreeSeen(tree, item); }, 6000);
    }
    return state;
}

std::string ProgramFixture::TreeSeen(HWND tree, HTREEITEM node) {
    // Builds one line for failure messages, such as: "work" open, holding [ "samples" ]; the
    // selection "work"; no listing runs.
    std::string seen = "\"" + TreeItemText(tree, node) + "\"";
    const bool open =
        SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(node), TVIS_EXPANDED) &
        TVIS_EXPANDED;
    seen += open ? " open, holding [" : " closed, holding [";
    for (const auto& child : TreeChildren(tree, node))
        seen += " \"" + child.second + "\"";
    const auto selected =
        reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    seen += " ]; the selection \"" + (selected ? TreeItemText(tree, selected) : "") + "\"";
    return seen + (Listing() ? "; a listing runs" : "; no listing runs");
}

testing::AssertionResult ProgramFixture::OpenToChild(HWND tree, HTREEITEM node,
                                                     const std::string& name, HTREEITEM& child) {
    // A selected node opens with a key; an open one would move the selection.
    if (!(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(node), TVIS_EXPANDED) &
          TVIS_EXPANDED))
        PressKey(VK_RIGHT);
    child = nullptr;
    return AwaitState(
        "\"" + name + "\" in the tree",
        [&] {
            // Looked up anew at each try, as the children may appear some time after the key. Case
            // is ignored, as Windows does with folder names.
            for (const auto& shown : TreeChildren(tree, node))
                if (lstrcmpiA(shown.second.c_str(), name.c_str()) == 0)
                    child = shown.first;
            return child != nullptr;
        },
        [&] { return TreeSeen(tree, node); });
}

testing::AssertionResult ProgramFixture::ClickFolder(const std::string& folder) {
    HWND tree = Tree();
    if (!tree)
        return testing::AssertionFailure() << "the window has no single tree view";
    HTREEITEM node = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    size_t from = 3; // past the drive's root
    while (from < folder.size()) {
        const size_t end = std::min(folder.find('\\', from), folder.size());
        HTREEITEM next = nullptr;
        const testing::AssertionResult shown =
            OpenToChild(tree, node, folder.substr(from, end - from), next);
        if (!shown)
            return shown;
        const testing::AssertionResult selected = SelectTreeItem(tree, next);
        if (!selected)
            return selected;
        node = next;
        from = end + 1;
    }
    return testing::AssertionSuccess();
}

// Saves what the user sees, where anyone can look at it.
void ProgramFixture::Screenshot(const std::string& name, HWND shown) {
    // ImageMagick's import, a program of the host, which Wine shows under drive Z:. Where it is
    // missing, no picture is taken and the test goes on.
    const std::string import = "/usr/bin/import";
    if (GetFileAttributesA(("Z:" + import).c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    shown = shown ? shown : window;
    // Whatever the window has still to paint, painted before the picture is taken.
    RedrawWindow(shown, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r;
    GetWindowRect(shown, &r);
    const std::string path = std::string(TESSALINE_SCREENSHOTS) + "/" + name + ".png";
    // The crop is width x height + left + top: a window from (10, 20) to (810, 620) gives
    // 800x600+10+20.
    std::string command = import + " -window root -crop " + std::to_string(r.right - r.left) + "x" +
                          std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+" +
                          std::to_string(r.top) + " " + path;
    const std::string written = "Z:" + path;
    // A picture from an earlier run would otherwise be taken for the new one in the wait below.
    DeleteFileA(written.c_str());
    PROCESS_INFORMATION shot{};
    ASSERT_TRUE(StartProcess(command, nullptr, shot));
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
            // The file counts as finished when two looks in a row find the same size above zero:
            // 0, 4096, 9000, 9000 ends at the fourth.
            const bool settled = now > 0 && now == size;
            size = now;
            return settled;
        },
        20000);
    std::printf("screenshot: %s\n", path.c_str());
}

bool ProgramFixture::MenuShown() {
    // #32768 is the window class that Windows gives to popup menus. The search covers the whole
    // desktop, not just this program.
    HWND menu = FindWindowA("#32768", nullptr);
    return menu && IsWindowVisible(menu);
}

testing::AssertionResult ProgramFixture::AwaitMenu(bool shown) {
    return AwaitState(
        shown ? "a menu shown" : "no menu shown", [&] { return MenuShown() == shown; },
        [] { return "\"" + WindowText(GetForegroundWindow()) + "\" in front"; });
}

testing::AssertionResult ProgramFixture::MenuOpens(WORD accelerator) {
    PressChord({VK_MENU, accelerator});
    const testing::AssertionResult open = AwaitMenu(true);
    // The first Escape closes the opened menu and the second leaves the menu bar. Both are pressed
    // even if no menu opened, and the result from before them is returned.
    PressKey(VK_ESCAPE);
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(AwaitMenu(false));
    return open;
}

HWND ProgramFixture::List() {
    const std::vector<HWND> lists = Children("SysListView32");
    // As with the tree, several list views give null just as none does.
    return lists.size() == 1 ? lists[0] : nullptr;
}

HWND ProgramFixture::ListFolder(const std::string& folder, int rows) {
    HWND list = List();
    if (!list) {
        ADD_FAILURE() << "the window has no single list view";
        return nullptr;
    }
    const testing::AssertionResult clicked = ClickFolder(folder);
    // The failure is reported here and null returned, so callers can go by the handle alone.
    if (!clicked) {
        ADD_FAILURE() << clicked.message();
        return nullptr;
    }
    // One look is enough: ClickFolder succeeds after the last folder has been selected and its
    // listing has ended.
    if (RowCount(list) != rows) {
        ADD_FAILURE() << "wanted " << rows << " rows once " << folder << " was listed; saw "
                      << RowsSeen(list);
        return nullptr;
    }
    return list;
}

int ProgramFixture::RowCount(HWND list) {
    return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

int ProgramFixture::SelectedCount(HWND list) {
    return static_cast<int>(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0));
}

std::string ProgramFixture::RowsSeen(HWND list) {
    const int count = RowCount(list);
    std::string seen = std::to_string(count) + " rows, " + std::to_string(SelectedCount(list)) +
                       " selected: [";
    for (int i = 0; i < count; ++i)
        seen += " \"" + ListItemText(list, i) + "\"";
    return seen + " ]";
}

POINT ProgramFixture::Centre(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

std::string ProgramFixture::ListItemText(HWND list, int index, int column) {
    // Structure and text lie in one block, so a single write and a single read carry both.
    struct {
        LVITEMW item;
        wchar_t text[256];
    } query{};
    query.item.iSubItem = column;
    query.item.cchTextMax = 256;
    RemoteMemory memory(process.hProcess, sizeof query);
    // Points behind the structure in the remote block, which is where text lies in the local copy,
    // so the answer arrives in query.text.
    query.item.pszText = reinterpret_cast<wchar_t*>(memory.Address() + sizeof(LVITEMW));
    memory.Write(0, &query, sizeof query);
    SendMessageW(list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(memory.Address()));
    memory.Read(0, &query, sizeof query);
    return WideToText(query.text);
}

RECT ProgramFixture::ListItemRect(HWND list, int index, int part) {
    // The message takes the part wanted, such as LVIR_ICON, from the rectangle's left field, which
    // this initialiser fills, and then writes the answer over it.
    RECT rect{part};
    return RemoteCall(list, LVM_GETITEMRECT, index, rect);
}
