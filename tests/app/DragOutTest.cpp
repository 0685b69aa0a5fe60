// Thumbnails dragged out with the mouse onto a window of the test's own,
// which takes them as any program takes files dropped on it.
#include "Input.h"
#include "MessagePump.h"
#include "ScanFixture.h"
#include "sysutils/SysUtils.h"
#include "UserThread.h"
#include <gtest/gtest.h>
#include <ole2.h>
#include <shellapi.h>
#include <string>
#include <vector>

namespace {
// Records the names of the files dropped on it; a move it does itself, as
// the shell does, into the folder given.
class RecordingTarget : public IDropTarget {
public:
    std::vector<std::wstring> dropped;
    // Set at the very end of Drop, so whoever sees it true can rely on the names being recorded
    // and the moves done.
    bool drop = false;
    // Empty makes the target offer a copy and leave the files alone; a folder makes it offer a
    // move and carry it out.
    std::wstring moveInto;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The fixture owns the target, so the counts are constants and Release never deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect = Effect();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = Effect();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            auto files = static_cast<HDROP>(medium.hGlobal);
            // The index 0xFFFFFFFF asks for the number of files instead of a name.
            const UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                // Without a buffer the call returns the length without the NUL. For a path of 20
                // characters the string gets 20, and the next call is told 21, the NUL landing on
                // the string's own terminator.
                std::wstring name(DragQueryFileW(files, i, nullptr, 0), L'\0');
                DragQueryFileW(files, i, name.data(), static_cast<UINT>(name.size() + 1));
                dropped.push_back(name);
            }
            // Frees the list of files, so it comes after the last name is copied out.
            ReleaseStgMedium(&medium);
        }
        // The part from the last backslash on is appended to the folder: "C:\pics\a.bmp" with
        // "C:\moved" becomes "C:\moved\a.bmp".
        for (const std::wstring& name : dropped)
            if (!moveInto.empty())
                MoveFileW(name.c_str(), (moveInto + name.substr(name.rfind(L'\\'))).c_str());
        *effect = Effect();
        drop = true;
        return S_OK;
    }

private:
    DWORD Effect() const { return moveInto.empty() ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }
};

struct DragOut : testing::Test, ScanFixture {
    RecordingTarget target;
    HWND targetWindow = nullptr;

    DragOut() {
        // RegisterDragDrop needs OLE initialized on this thread, so this comes first.
        OleInitialize(nullptr);
        // A window of a class of its own: a static control lets the pointer through.
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "DropRecorder";
        // The class outlives the fixture; when another test in the same process registers it
        // again, that call fails and the first registration serves.
        RegisterClassA(&windowClass);
        // Beside the main window, which stands in the screen's middle.
        targetWindow =
            CreateWindowExA(WS_EX_TOPMOST, "DropRecorder", "target", WS_POPUP | WS_VISIBLE, 0, 0,
                            200, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        RegisterDragDrop(targetWindow, &target);
    }
    ~DragOut() override {
        // Undoes the constructor in reverse: the target is revoked while its window still exists,
        // and OLE is closed last.
        RevokeDragDrop(targetWindow);
        DestroyWindow(targetWindow);
        OleUninitialize();
    }

    // A user drags the first row's thumbnail onto the target.
    bool DragFirstRowOut() {
        const TRect row = window->ListView1->ItemRect(window->ListView1->Items(0));
        // The middle of the row, moved up 10 pixels towards the thumbnail. A row from 0 to 120
        // across and 0 to 140 down gives the point 60, 60.
        const POINT from{(row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2 - 10};
        HWND list = window->ListView1->Handle();
        HWND onto = targetWindow;
        // The mouse is worked from another thread because this one has to pump messages while the
        // drag runs. The handles are captured by value, and 100, 100 is the middle of the 200 by
        // 200 target.
        UserThread user([=] { UserDragAt(list, from, onto, POINT{100, 100}); });
        return PumpUntil([&] { return target.drop; }, 10000);
    }
};
} // namespace

TEST_F(DragOut, SelectedThumbnailsGoAsTheirExactNames) {
    const std::vector<std::wstring> names{L"caf\u00e9.bmp", L"\ud55c\U0001F600.bmp", L"plain.bmp",
                                          L"other.bmp"};
    for (const std::wstring& name : names)
        Bitmap(name, 8, 8, RGB(255, 0, 0));
    MakeWindow();
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 4);
    window->mnuView_sort_nameClick(nullptr);
    std::vector<std::wstring> selected;
    // Three of the four rows are selected, the first among them, since the drag starts there. The
    // expected paths are read from the rows, so the drop must follow the order shown.
    for (int row = 0; row < 3; ++row) {
        window->ListView1->Items(row)->SetSelected(true);
        selected.push_back(AnsiToWide(pictures) + L"\\" +
                           window->ListView1->Items(row)->WideCaption());
    }
    ASSERT_TRUE(DragFirstRowOut()) << "no drop on the target";
    EXPECT_EQ(target.dropped, selected);
    EXPECT_EQ(window->ListView1->ItemCount(), 4) << "a copy leaves the rows";
}

TEST_F(DragOut, ATargetThatMovesTheFilesTakesTheirRowsAway) {
    Bitmap(L"caf\u00e9.bmp", 8, 8, RGB(255, 0, 0));
    Bitmap("stays.bmp", 8, 8, RGB(0, 0, 255));
    const std::string moved = temp.MakeFolder("moved");
    target.moveInto = AnsiToWide(moved);
    MakeWindow();
    Select(pictures);
    window->mnuView_sort_nameClick(nullptr);
    // The drag takes the first row, so the test makes sure which file that is.
    ASSERT_EQ(window->ListView1->Items(0)->WideCaption(), L"caf\u00e9.bmp");
    window->ListView1->Items(0)->SetSelected(true);
    ASSERT_TRUE(DragFirstRowOut()) << "no drop on the target";
    EXPECT_EQ(FileNames(moved), std::vector<std::wstring>{L"caf\u00e9.bmp"});
    EXPECT_EQ(Captions(), std::vector<std::string>{"stays.bmp"});
}
