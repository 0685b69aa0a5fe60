// Viewers and picture copy in the real program, driven by mouse and keys and
// looked at from outside.
#include "BitmapSamples.h"
#include "ClipboardReader.h"
#include "DialogAnswerer.h"
#include "Input.h"
#include "MessagePump.h"
#include "ProgramFixture.h"
#include <map>

namespace {
// A picture whose pixels all differ a little: bands of colour with a grid.
BitmapSample Pattern(int width, int height) {
    BitmapSample sample;
    sample.Width = width;
    sample.Height = height;
    sample.Pattern = [](int x, int y) -> std::uint32_t {
        if (x % 40 == 0 || y % 40 == 0)
            return 0x202020;
        return RGB(x * 255 / 640, y * 255 / 480, 255 - (x + y) % 256);
    };
    return sample;
}

struct Viewers : ProgramFixture {
    std::map<std::string, int> rows;

    void ListSamples(int count) {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NE(ListFolder(start.PathOf("samples"), count), nullptr);
        for (int i = 0; i < count; ++i)
            rows[ListItemText(List(), i)] = i;
    }

    // The middle of a row's thumbnail, where a user points at it.
    POINT Thumbnail(const std::string& name) {
        return Centre(ListItemRect(List(), rows.at(name), LVIR_ICON));
    }

    std::vector<HWND> ViewerWindows() { return ProcessWindows("TViewWindow", process.dwProcessId); }

    // Waits for the viewer of this many, the newest one, made whole.
    HWND AwaitViewer(size_t count) {
        EXPECT_TRUE(AwaitState(
            std::to_string(count) + " viewers", [&] { return ViewerWindows().size() >= count; },
            [&] { return std::to_string(ViewerWindows().size()) + " viewers"; }));
        // A viewer is captioned and sized in the command that shows it.
        RoundTrip();
        const std::vector<HWND> viewers = ViewerWindows();
        return viewers.size() == count ? viewers.front() : nullptr;
    }

    static testing::AssertionResult AwaitClientSize(HWND window, SIZE size) {
        const auto text = [](SIZE s) { return std::to_string(s.cx) + " x " + std::to_string(s.cy); };
        return AwaitState(
            "a picture of " + text(size),
            [&] {
                const SIZE now = ClientSize(window);
                return now.cx == size.cx && now.cy == size.cy;
            },
            [&] { return text(ClientSize(window)); });
    }

    // The caption as the window's own procedure gives it, which is what it
    // paints: the system's copy of the text may hold more than the window does.
    static std::wstring Caption(HWND window) {
        wchar_t caption[MAX_PATH] = L"";
        SendMessageW(window, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(caption));
        return caption;
    }

    static SIZE ClientSize(HWND window) {
        RECT client;
        GetClientRect(window, &client);
        return SIZE{client.right, client.bottom};
    }

    // Opens the right-click menu at a point of the window and picks the item
    // so many steps down, with keys.
    void PickFromMenu(HWND window, POINT at, int steps) {
        ClickAt(window, at, true);
        ASSERT_TRUE(AwaitMenu(true));
        for (int i = 0; i < steps; ++i)
            PressKey(VK_DOWN);
        PressKey(VK_RETURN);
        ASSERT_TRUE(AwaitMenu(false));
    }

    // The child of the viewer that shows the picture.
    static HWND Image(HWND viewer) { return GetWindow(viewer, GW_CHILD); }
};
} // namespace

TEST_F(Viewers, DoubleClickedThumbnailsOpenViewersAndCopyReachesOtherPrograms) {
    start.MakeFolder("samples");
    const BitmapSample photo = Pattern(640, 480);
    start.Write("samples\\photo.bmp", MakeBitmapFile(photo));
    start.Write("samples\\small.bmp", SolidBitmap(200, 150, 0x00FF00));
    start.Write(L"samples\\caf\u00e9 \ud55c.bmp", SolidBitmap(120, 90, 0xFF0000));
    start.Write(L"samples\\\u00c1rger.bmp", SolidBitmap(160, 120, 0x0000FF));
    ASSERT_NO_FATAL_FAILURE(ListSamples(4));

    // Each double-clicked thumbnail opens a window of its own, captioned
    // with the file's exact full path and as large as the picture.
    const struct {
        std::string row;
        std::wstring name;
        SIZE size;
    } opened[] = {
        {"small.bmp", L"small.bmp", {200, 150}},
        {"caf? ?.bmp", L"caf\u00e9 \ud55c.bmp", {120, 90}},
        {"?rger.bmp", L"\u00c1rger.bmp", {160, 120}},
        {"photo.bmp", L"photo.bmp", {640, 480}},
    };
    std::vector<HWND> viewers;
    for (const auto& file : opened) {
        SCOPED_TRACE(file.row);
        ASSERT_EQ(rows.count(file.row), 1u);
        ClickAt(List(), Thumbnail(file.row), false, true);
        HWND viewer = AwaitViewer(viewers.size() + 1);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(Caption(viewer), TextToWide(start.PathOf("samples")) + L"\\" + file.name);
        const SIZE client = ClientSize(viewer);
        EXPECT_EQ(client.cx, file.size.cx);
        EXPECT_EQ(client.cy, file.size.cy);
        viewers.push_back(viewer);
    }

    // The photo's viewer at 25 % and at 200 %, from its own menu.
    HWND viewer = viewers.back();
    PickFromMenu(Image(viewer), POINT{50, 50}, 2);
    EXPECT_TRUE(AwaitClientSize(Image(viewer), SIZE{160, 120}));
    Screenshot("viewer-25", viewer);
    PickFromMenu(Image(viewer), POINT{50, 50}, 7);
    EXPECT_TRUE(AwaitClientSize(Image(viewer), SIZE{1280, 960}));
    RoundTrip(); // and the window fitted to it
    RECT outer;
    GetWindowRect(viewer, &outer);
    RECT workArea;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    EXPECT_LE(outer.bottom - outer.top, workArea.bottom - workArea.top);
    EXPECT_NE(GetWindowLongA(viewer, GWL_STYLE) & WS_HSCROLL, 0) << "wider than the screen";
    Screenshot("viewer-200", viewer);

    // Esc closes the window it is pressed in; the others and the browser stay.
    ASSERT_TRUE(BringToFront(viewers.front()));
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(AwaitState("the viewer in front closed", [&] { return !IsWindow(viewers.front()); },
                           [&] { return std::to_string(ViewerWindows().size()) + " viewers"; }));
    EXPECT_EQ(ViewerWindows().size(), 3u);
    EXPECT_TRUE(IsWindowVisible(window));

    // "画像ｺﾋﾟｰ" from the list's menu: this program reads the very pixels.
    ASSERT_TRUE(BringToFront(window));
    PutClipboardText("before");
    ClickAt(List(), Thumbnail("photo.bmp"));
    ASSERT_TRUE(AwaitState("photo.bmp alone selected", [&] { return SelectedCount(List()) == 1; },
                           [&] { return RowsSeen(List()); }));
    PickFromMenu(List(), Thumbnail("photo.bmp"), 2);
    ASSERT_TRUE(AwaitState("a picture on the clipboard",
                           [] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; },
                           [] { return std::string("none"); }));
    const ClipboardContents copied = ReadClipboard();
    ASSERT_EQ(copied.header.biWidth, 640);
    ASSERT_EQ(copied.header.biHeight, 480);
    int differences = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differences += copied.Pixel(x, y) != SampleColor(photo, x, y);
    EXPECT_EQ(differences, 0);
}
