// The viewer window in a real message loop, as the open command shows it.
#include "ClipboardReader.h"
#include "DialogAnswerer.h"
#include "graphics/Bitmap.h"
#include "Input.h"
#include "MessagePump.h"
#include "OrgView.h"
#include "TestForm.h"
#include "WindowBounds.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// Columns of one pixel, black and white in turn, over rows of red and blue
// bands eight pixels high: scaling that smooths turns the columns grey.
std::unique_ptr<TBitmap> Stripes(int width, int height) {
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(width, height);
    TCanvas& canvas = picture->Canvas();
    // Rows 0 to 7 are red, 8 to 15 blue, 16 to 23 red again. A last band that reaches past the
    // bottom is clipped.
    for (int y = 0; y < height; y += 8) {
        canvas.Brush().SetColor(y / 8 % 2 ? RGB(0, 0, 255) : RGB(255, 0, 0));
        canvas.FillRect(TRect{0, y, width, y + 8});
    }
    // The columns cover the top 16 rows and are left out of pictures no higher than that. Two are
    // drawn at a time and every second pair is swapped: columns 0 to 3 are black, white, white,
    // black.
    for (int x = 0; x < width && height > 16; x += 2) {
        canvas.Brush().SetColor(x / 2 % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        canvas.FillRect(TRect{x, 0, x + 1, 16});
        canvas.Brush().SetColor(x / 2 % 2 ? RGB(0, 0, 0) : RGB(255, 255, 255));
        canvas.FillRect(TRect{x + 1, 0, x + 2, 16});
    }
    return picture;
}

RECT WorkArea() {
    RECT area{};
    // Gives the primary monitor's area without the taskbar, in screen coordinates, so left and top
    // need not be 0.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

bool HasStyle(TControl& control, LONG style) {
    // One matching bit is enough, so a false result for both scroll bar styles together means that
    // neither bar is there.
    return (GetWindowLongA(control.Handle(), GWL_STYLE) & style) != 0;
}

// What the control shows, pixel for pixel.
std::unique_ptr<TBitmap> Capture(TControl& control) {
    auto shown = std::make_unique<TBitmap>();
    shown->SetSize(control.ClientWidth(), control.ClientHeight());
    // Copies what has been painted so far and asks for no painting, so callers first let the
    // messages run or force an update.
    HDC dc = GetDC(control.Handle());
    BitBlt(shown->Canvas().Handle(), 0, 0, shown->Width(), shown->Height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(control.Handle(), dc);
    return shown;
}

// What the screen shows of the window, its frame included.
std::unique_ptr<TBitmap> CaptureWindow(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    auto shown = std::make_unique<TBitmap>();
    shown->SetSize(outer.right - outer.left, outer.bottom - outer.top);
    // Reads the screen itself, so a window lying on top would be copied too; the viewer has to be
    // in front.
    HDC screen = GetDC(nullptr);
    BitBlt(shown->Canvas().Handle(), 0, 0, shown->Width(), shown->Height(), screen, outer.left,
           outer.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return shown;
}

// The whole picture scaled in one go, as the system scales it in this mode.
std::unique_ptr<TBitmap> Scaled(TBitmap& source, int width, int height, int mode) {
    auto scaled = std::make_unique<TBitmap>();
    scaled->SetSize(width, height);
    HDC dc = scaled->Canvas().Handle();
    SetStretchBltMode(dc, mode);
    // With HALFTONE, Windows wants the brush origin set after the mode, or the brush pattern may
    // be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, width, height, source.Canvas().Handle(), 0, 0, source.Width(),
               source.Height(), SRCCOPY);
    return scaled;
}

// Walks over the size of the first bitmap, so both should be equally large. A comparison that is
// true adds one.
int Differences(const TBitmap& a, const TBitmap& b) {
    int differences = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            differences += a.Pixel(x, y) != b.Pixel(x, y);
    return differences;
}

// Tests never delete a viewer: it is created with the owner, and closing it frees it, so a pointer
// to a closed one must not be used again.
struct Viewers : testing::Test {
    // Stands for the main window, which owns the viewers.
    TTestForm owner;

    Viewers() { owner.Show(); }

    TViewWindow* Open(int width, int height, const std::wstring& caption = L"C:\\pictures\\a.bmp") {
        auto* viewer = new TViewWindow(&owner);
        // The striped bitmap lives only until the end of this statement, so the viewer cannot rely
        // on it afterwards.
        viewer->ShowPicture(*Stripes(width, height), caption);
        // Lets the messages of showing, sizing and painting run before the test looks at the
        // window.
        PumpFor(100);
        return viewer;
    }

    // In rising order of zoom, which is also the order of the characters that Checked returns.
    static std::vector<TMenuItem*> ZoomItems(TViewWindow& viewer) {
        return {viewer.popMnu_view25,  viewer.popMnu_view50,  viewer.popMnu_view75,
                viewer.popMnu_view100, viewer.popMnu_view150, viewer.popMnu_view200};
    }

    // One character for each zoom: "---X--" means that 100% is checked and nothing else, so a
    // forgotten old check mark shows as a second X.
    static std::string Checked(TViewWindow& viewer) {
        std::string checked;
        for (TMenuItem* item : ZoomItems(viewer))
            checked += item->Checked() ? 'X' : '-';
        return checked;
    }
};
} // namespace

TEST_F(Viewers, ShowAtOneHundredPercentWithTheClientAreaThePicturesSize) {
    TViewWindow* viewer = Open(333, 500, L"C:\\pictures\\flower.bmp");
    EXPECT_EQ(Checked(*viewer), "---X--");
    EXPECT_EQ(viewer->ClientWidth(), 333);
    EXPECT_EQ(viewer->ClientHeight(), 500);
    EXPECT_EQ(BoundsInParent(*viewer->Image1), (TRect{0, 0, 333, 500}));
    EXPECT_FALSE(HasStyle(*viewer, WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(viewer->PictureWidth, 333);
    EXPECT_EQ(viewer->PictureHeight, 500);
    EXPECT_EQ(WindowText(viewer->Handle()), "C:\\pictures\\flower.bmp");
    // The viewer is made with a component that owns it, but that must not make the form its owner
    // window.
    EXPECT_EQ(GetWindow(viewer->Handle(), GW_OWNER), nullptr) << "a top-level window of its own";
    EXPECT_TRUE(IsWindowVisible(viewer->Handle()));

    // Read by position, separator included, so the order of the menu is checked along with its
    // texts.
    std::vector<std::string> captions;
    for (int i = 0; i < viewer->PopupMenu1->Items()->Count(); ++i)
        captions.push_back(viewer->PopupMenu1->Items()->Items(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"閉じる", "-", "25%", "50%", "75%", "100%",
                                                  "150%", "200%"}));
}

TEST_F(Viewers, ZoomStepsScaleThePictureSizeAndCheckTheirItem) {
    TViewWindow* viewer = Open(333, 500);
    // Sizes are cut, not rounded: 333 at 25% is 83.25 and gives 83, at 150% it is 499.5 and gives
    // 499.
    const struct {
        TMenuItem* item;
        void (TViewWindow::*handler)(TObject*);
        int width, height;
        const char* checked;
    } steps[] = {
        {viewer->popMnu_view25, &TViewWindow::popMnu_view25Click, 83, 125, "X-----"},
        {viewer->popMnu_view50, &TViewWindow::popMnu_view50Click, 166, 250, "-X----"},
        {viewer->popMnu_view75, &TViewWindow::popMnu_view75Click, 249, 375, "--X---"},
        {viewer->popMnu_view150, &TViewWindow::popMnu_view150Click, 499, 750, "----X-"},
        {viewer->popMnu_view100, &TViewWindow::popMnu_view100Click, 333, 500, "---X--"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item->Caption());
        // The number is read up to the percent sign, so "25%" has to carry the tag 25.
        EXPECT_EQ(step.item->Tag(), std::stoi(step.item->Caption()));
        (viewer->*step.handler)(step.item);
        EXPECT_EQ(viewer->Image1->Width(), step.width);
        EXPECT_EQ(viewer->Image1->Height(), step.height);
        EXPECT_EQ(Checked(*viewer), step.checked);
        // Choosing the same zoom again must not let the window grow or creep.
        const TRect once = viewer->BoundsRect();
        (viewer->*step.handler)(step.item);
        EXPECT_EQ(viewer->BoundsRect(), once) << "the same zoom twice, the same size";
        // Windows does not let a window with a caption get narrower than a minimum, so the client
        // area is compared only from a width of 200 on.
        if (step.width >= 200) {
            EXPECT_EQ(viewer->ClientWidth(), step.width);
            EXPECT_EQ(viewer->ClientHeight(), step.height);
        }
    }
}

TEST_F(Viewers, APictureLargerThanTheWorkAreaFillsItAndScrolls) {
    const RECT area = WorkArea();
    const int workWidth = area.right - area.left, workHeight = area.bottom - area.top;
    // One direction at a time is 200 pixels too large, so that just one bar is called for.
    const struct {
        const char* what;
        int width, height;
        LONG bar;
    } cases[] = {
        {"taller", 300, workHeight + 200, WS_VSCROLL},
        {"wider", workWidth + 200, 300, WS_HSCROLL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TViewWindow* viewer = Open(c.width, c.height);
        RECT placed;
        GetWindowRect(viewer->Handle(), &placed);
        if (c.bar == WS_VSCROLL) {
            // The window stops at the height of the work area, yet its client area is still as
            // wide as the picture: the vertical bar takes its room from a wider window, not from
            // the picture.
            EXPECT_EQ(viewer->Height(), workHeight);
            EXPECT_EQ(viewer->ClientWidth(), c.width);
        } else {
            EXPECT_EQ(viewer->Width(), workWidth);
            EXPECT_EQ(viewer->ClientHeight(), c.height);
        }
        EXPECT_TRUE(HasStyle(*viewer, c.bar));
        // Masks out the expected bar and so tests for the other one.
        EXPECT_FALSE(HasStyle(*viewer, (WS_HSCROLL | WS_VSCROLL) & ~c.bar));
        // Going to 200% and back resizes the window twice; neither step may move its corner.
        viewer->popMnu_view200Click(viewer->popMnu_view200);
        viewer->popMnu_view100Click(viewer->popMnu_view100);
        RECT again;
        GetWindowRect(viewer->Handle(), &again);
        EXPECT_EQ(again.left, placed.left) << "the window stays where the system put it";
        EXPECT_EQ(again.top, placed.top);
        // Closed before the next case opens its own; the pointer is not used after this.
        viewer->Close();
    }
}

// The frame is painted once as the window shows, not also for its activation.
TEST_F(Viewers, AViewerShowsItsWholeFrameActiveWithItsScrollBars) {
    const RECT area = WorkArea();
    TViewWindow* viewer =
        Open(area.right - area.left + 200, area.bottom - area.top + 200);
    ASSERT_TRUE(HasStyle(*viewer, WS_HSCROLL));
    ASSERT_TRUE(HasStyle(*viewer, WS_VSCROLL));
    // Needed for the comparison too, since the captures come from the screen and a covered window
    // would show something else.
    EXPECT_EQ(GetForegroundWindow(), viewer->Handle());
    // Taken before the forced painting, so that a frame left inactive or half drawn at opening is
    // still in the picture.
    const auto shown = CaptureWindow(viewer->Handle());
    // Invalidates the frame as well as the contents and paints before it returns, so the second
    // capture shows a complete window.
    RedrawWindow(viewer->Handle(), nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(Differences(*shown, *CaptureWindow(viewer->Handle())), 0)
        << "the window as shown against the same window painted afresh";
}

TEST_F(Viewers, DoubleClickOnThePictureRestoresTheFittedSize) {
    TViewWindow* viewer = Open(240, 180);
    viewer->popMnu_view150Click(viewer->popMnu_view150);
    const TRect fitted = viewer->BoundsRect();
    // The window is made smaller once and larger once, and both must lead back to the size fitted
    // to 360 by 270, which is 150% of the picture.
    for (int grow : {-120, 150}) {
        viewer->SetBounds(fitted.Left, fitted.Top, fitted.Width() + grow, fitted.Height() + grow);
        PumpFor(50);
        // Without a real change of size the check after the double click would prove nothing.
        ASSERT_NE(viewer->BoundsRect(), fitted);
        ClickAt(viewer->Image1->Handle(), POINT{20, 20}, false, true);
        EXPECT_EQ(viewer->BoundsRect(), fitted) << grow;
        // Fitting the window leaves the zoom at 150%.
        EXPECT_EQ(Checked(*viewer), "----X-");
    }
}

TEST_F(Viewers, ARightClickOnThePictureOffersTheZoomSteps) {
    // At 25% this size gives exactly 50 by 40, which the checks below look for.
    TViewWindow* viewer = Open(200, 160);
    // The menu runs its own loop; a user picks "25%" by keyboard.
    MenuAnswerer user(MenuAnswerer::Pick(1));
    // Doesn't come back until the menu has closed, so whoever answers the menu has to be ready
    // beforehand.
    ClickAt(viewer->Image1->Handle(), POINT{30, 30}, true);
    ASSERT_TRUE(user.Wait());
    // The picked item's command comes once the menu's loop has ended.
    EXPECT_TRUE(AwaitState("the picture at 25 %", [&] { return viewer->Image1->Width() == 50; },
                           [&] { return std::to_string(viewer->Image1->Width()) + " wide"; }));
    EXPECT_EQ(viewer->Image1->Height(), 40);
    EXPECT_EQ(Checked(*viewer), "X-----");
}

TEST_F(Viewers, ClosingOneViewerFreesItAndLeavesTheOthers) {
    // Three are closed, each in its own way, and the fourth has to outlast them all.
    std::vector<TViewWindow*> viewers{Open(100, 100), Open(120, 100), Open(140, 100),
                                      Open(160, 100)};
    // The handles are noted now, because a closed viewer's pointer is no longer valid, while
    // IsWindow can still be asked about its handle.
    std::vector<HWND> windows;
    for (TViewWindow* viewer : viewers)
        windows.push_back(viewer->Handle());
    const int components = owner.ComponentCount();
    const struct {
        const char* how;
        std::function<void()> close;
    } ways[] = {
        {"閉じる", [&] { viewers[0]->popMnu_exitClick(viewers[0]->popMnu_exit); }},
        {"title bar", [&] { SendMessageA(windows[1], WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Esc",
         [&] {
             // A key goes to the window in front, so the right viewer must be there first. A
             // failed assertion leaves just this lambda; the wait below then reports that the
             // window did not close.
             ASSERT_TRUE(AwaitForeground(windows[2]));
             PressKey(VK_ESCAPE);
         }},
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(ways[i].how);
        ways[i].close();
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(windows[i]); }, 30000));
        // Counts down by one for each round: after the first closing one component fewer, after
        // the third three fewer. A viewer that was merely hidden would still be counted.
        EXPECT_EQ(owner.ComponentCount(), components - static_cast<int>(i) - 1);
        EXPECT_TRUE(IsWindowVisible(owner.Handle()));
        // Viewers before this one are already gone, so only the later ones are looked at.
        for (size_t other = i + 1; other < windows.size(); ++other)
            EXPECT_TRUE(IsWindowVisible(windows[other]));
    }
}

TEST_F(Viewers, KeysAndTheWheelScrollAPictureLargerThanTheWindow) {
    const RECT area = WorkArea();
    // Twice the width and three times the height of the work area, which leaves room for a page
    // and a line downwards before the end is reached.
    TViewWindow* viewer = Open(2 * (area.right - area.left), 3 * (area.bottom - area.top));
    ASSERT_TRUE(HasStyle(*viewer, WS_HSCROLL) && HasStyle(*viewer, WS_VSCROLL));
    ASSERT_TRUE(AwaitForeground(viewer->Handle()));
    TControlScrollBar& horizontal = viewer->HorzScrollBar();
    TControlScrollBar& vertical = viewer->VertScrollBar();
    // The furthest position is where the picture's last column meets the edge of the client area.
    const int lastX = viewer->PictureWidth - viewer->ClientWidth();
    const int lastY = viewer->PictureHeight - viewer->ClientHeight();
    // Compares the bars, the image's real place in the window and its Left and Top properties, so
    // none of them can lag behind the others unnoticed. Scrolling by 10 puts the image at -10.
    auto at = [&](int x, int y) {
        const TRect image = BoundsInParent(*viewer->Image1);
        return horizontal.Position() == x && vertical.Position() == y && image.Left == -x &&
               image.Top == -y && viewer->Image1->Left() == -x && viewer->Image1->Top() == -y;
    };
    const int line = TControlScrollBar::Increment;
    // The presses build on each other. A page down and a line down give the client height plus a
    // line, and a page up leaves one line. The second Up at 0 and the page down at the end must
    // not go any further. Home and End move both bars.
    const struct {
        WORD key;
        int x, y;
    } presses[] = {
        {VK_NEXT, 0, viewer->ClientHeight()},
        {VK_DOWN, 0, viewer->ClientHeight() + line},
        {VK_RIGHT, line, viewer->ClientHeight() + line},
        {VK_PRIOR, line, line},
        {VK_UP, line, 0},
        {VK_UP, line, 0},
        {VK_END, lastX, lastY},
        {VK_NEXT, lastX, lastY},
        {VK_LEFT, lastX - line, lastY},
        {VK_HOME, 0, 0},
    };
    for (const auto& press : presses) {
        PressKey(press.key);
        // The wait may run out, so the position is checked again below, where a failure prints all
        // the numbers.
        PumpUntil([&] { return at(press.x, press.y); }, 30000);
        EXPECT_TRUE(at(press.x, press.y))
            << "key " << press.key << ": " << horizontal.Position() << ", " << vertical.Position()
            << " image " << BoundsInParent(*viewer->Image1).Left << ", "
            << BoundsInParent(*viewer->Image1).Top << " / " << viewer->Image1->Left() << ", "
            << viewer->Image1->Top() << " want " << press.x << ", " << press.y;
    }

    // The user's own setting decides how far a notch scrolls; 3 stays if it cannot be read.
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    POINT centre{viewer->ClientWidth() / 2, viewer->ClientHeight() / 2};
    ClientToScreen(viewer->Handle(), &centre);
    // The pointer is put over the viewer, as the wheel may go to the window beneath it.
    SetCursorPos(centre.x, centre.y);
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // A negative turn scrolls down. The field is unsigned, hence the cast.
    wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    SendInput(1, &wheel, sizeof wheel);
    // One notch moves by the set number of lines: with 3 lines, three times Increment.
    PumpUntil([&] { return at(0, static_cast<int>(lines) * line); }, 30000);
    EXPECT_TRUE(at(0, static_cast<int>(lines) * line)) << vertical.Position();

    // The bar's own arrows and its thumb scroll the same way.
    SendMessageA(viewer->Handle(), WM_VSCROLL, SB_LINEUP, 0);
    // One line back from the wheel's position: with 3 lines, two remain.
    EXPECT_TRUE(at(0, static_cast<int>(lines - 1) * line));
    SCROLLINFO thumb{sizeof thumb, SIF_POS};
    thumb.nPos = 500;
    // Bar and message both carry 500, so the outcome does not depend on which of them the handler
    // reads.
    SetScrollInfo(viewer->Handle(), SB_HORZ, &thumb, FALSE);
    SendMessageA(viewer->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500), 0);
    EXPECT_EQ(horizontal.Position(), 500);
    PumpFor(100);
    EXPECT_EQ(BoundsInParent(*viewer->Image1).Left, -500);

    // A smaller zoom that fits takes the bars away and the picture back to the corner.
    viewer->popMnu_view25Click(viewer->popMnu_view25);
    // A quarter of the picture is half the work area's width and three quarters of its height, so
    // no bar is needed.
    EXPECT_FALSE(HasStyle(*viewer, WS_HSCROLL | WS_VSCROLL));
    EXPECT_TRUE(at(0, 0));
}

TEST_F(Viewers, BelowOneHundredPercentThePictureIsHalftonedAboveItIsDrawnInBlocks) {
    TViewWindow* viewer = Open(240, 160);
    // Drawn again by the same function at the same size, so it equals the viewer's picture and can
    // serve as the source for the expected scaling.
    const std::unique_ptr<TBitmap> source = Stripes(240, 160);
    // 200% stands last because the check after the loop looks at the picture as that zoom leaves
    // it.
    const struct {
        TMenuItem* item;
        int mode;
    } zooms[] = {
        {viewer->popMnu_view100, COLORONCOLOR}, {viewer->popMnu_view50, HALFTONE},
        {viewer->popMnu_view25, HALFTONE},      {viewer->popMnu_view150, COLORONCOLOR},
        {viewer->popMnu_view200, COLORONCOLOR},
    };
    for (const auto& zoom : zooms) {
        SCOPED_TRACE(zoom.item->Caption());
        zoom.item->Click();
        PumpFor(50);
        // A part painted on its own joins the rest without a seam.
        const RECT part{37, 23, 91, 67};
        // Painted at once by the call below and without erasing. If the part were scaled from its
        // own corner and not as a piece of the whole, its edges would differ from the expected
        // bitmap.
        InvalidateRect(viewer->Image1->Handle(), &part, FALSE);
        UpdateWindow(viewer->Image1->Handle());
        const std::unique_ptr<TBitmap> shown = Capture(*viewer->Image1);
        const std::unique_ptr<TBitmap> expected =
            Scaled(*source, shown->Width(), shown->Height(), zoom.mode);
        EXPECT_EQ(Differences(*shown, *expected), 0);
    }
    // At 200 % each pixel is a block of two by two, of its own colour.
    const std::unique_ptr<TBitmap> blocks = Capture(*viewer->Image1);
    // 24 by 24 shown pixels stand for the 12 by 12 in the picture's corner, among the narrow
    // columns, where any smoothing would give grey.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(blocks->Pixel(x, y), source->Pixel(x / 2, y / 2)) << x << ", " << y;
}

TEST_F(Viewers, TheCaptionIsTheExactNameWhateverItsCharacters) {
    // Kanji, an accented letter, Korean and a character outside the basic plane, which takes two
    // UTF-16 units; hardly any one ANSI code page could hold them together.
    const std::wstring path = L"C:\\\u5199\u771f\\caf\u00e9 \ud55c \U0001F600.bmp";
    TViewWindow* viewer = Open(120, 90, path);
    wchar_t caption[256] = L"";
    // Reads the text the system has stored for the window without sending it a message, so no
    // conversion on the way can alter it.
    InternalGetWindowText(viewer->Handle(), caption, 256);
    EXPECT_EQ(std::wstring(caption), path);
}

namespace {
// The picture's point, in pixels at 100 %, shown at the client point.
POINT PictureAt(TViewWindow& viewer, POINT client, int zoom) {
    // Client x 200 with the bar at 300 is the picture's 500 at 100%. At 150% the bar must stand at
    // 550 for the same point: 750 * 100 / 150 = 500. The division cuts off, which is why the test
    // allows a difference of one.
    return POINT{(client.x + viewer.HorzScrollBar().Position()) * 100 / zoom,
                 (client.y + viewer.VertScrollBar().Position()) * 100 / zoom};
}
} // namespace

TEST_F(Viewers, CtrlWheelAndPlusMinusStepThroughTheZoomsKeepingThePointWhereItWas) {
    const RECT area = WorkArea();
    TViewWindow* viewer = Open(2 * (area.right - area.left), 2 * (area.bottom - area.top));
    SetForegroundWindow(viewer->Handle());
    // Starts away from the corner, so that a zoom which falls back to 0, 0 is noticed.
    viewer->HorzScrollBar().SetPosition(300);
    viewer->VertScrollBar().SetPosition(200);
    PumpFor(100);
    const POINT cursor{200, 150};
    // Stays valid for all steps: even at 75% the picture is one and a half times the work area, so
    // the window has no reason to shrink.
    const POINT centre{viewer->ClientWidth() / 2, viewer->ClientHeight() / 2};
    // Each step starts from the zoom the one before it left. The wheel must keep the point under
    // the cursor in place, the keys the one in the middle of the window.
    const struct {
        const char* how;
        std::function<void()> give;
        const char* checked;
        int zoom;
        POINT kept;
    } steps[] = {
        {"Ctrl+wheel up", [&] { WheelAt(viewer->Handle(), cursor, 1, VK_CONTROL); }, "----X-", 150,
         cursor},
        {"Ctrl+wheel down", [&] { WheelAt(viewer->Handle(), cursor, -1, VK_CONTROL); }, "---X--",
         100, cursor},
        {"again", [&] { WheelAt(viewer->Handle(), cursor, -1, VK_CONTROL); }, "--X---", 75, cursor},
        {"+ of the number pad", [] { PressKey(VK_ADD); }, "---X--", 100, centre},
        {"- of the main keys", [] { PressKey(VK_OEM_MINUS); }, "--X---", 75, centre},
        {"+ of the main keys", [] { PressKey(VK_OEM_PLUS); }, "---X--", 100, centre},
        {"- of the number pad", [] { PressKey(VK_SUBTRACT); }, "--X---", 75, centre},
    };
    int zoom = 100;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        // Worked out with the old zoom before the step; afterwards the same client point is
        // converted with the new one.
        const POINT before = PictureAt(*viewer, step.kept, zoom);
        step.give();
        EXPECT_EQ(Checked(*viewer), step.checked);
        zoom = step.zoom;
        EXPECT_EQ(viewer->Image1->Width(), viewer->PictureWidth * zoom / 100);
        const POINT after = PictureAt(*viewer, step.kept, zoom);
        EXPECT_NEAR(after.x, before.x, 1) << "the picture's point under the cursor";
        EXPECT_NEAR(after.y, before.y, 1);
    }
}

TEST_F(Viewers, DraggingWithTheLeftButtonPansAPictureLargerThanTheWindow) {
    const RECT area = WorkArea();
    TViewWindow* viewer = Open(2 * (area.right - area.left), 2 * (area.bottom - area.top));
    SetForegroundWindow(viewer->Handle());
    PumpFor(100);
    // The pointer goes 100 to the left and 50 up, and the picture follows it, so the bars move to
    // 100 and 50.
    DragAt(viewer->Image1->Handle(), POINT{400, 300}, POINT{300, 250});
    EXPECT_EQ(viewer->HorzScrollBar().Position(), 100);
    EXPECT_EQ(viewer->VertScrollBar().Position(), 50);
    EXPECT_EQ(viewer->Image1->Left(), -100);
    // The image has moved under the pointer: its client points are where it is now.
    DragAt(viewer->Image1->Handle(), POINT{400, 350}, POINT{600, 450});
    // The second drag goes 200 right and 100 down, which would lead to -100 and -50, so both bars
    // stop at 0.
    EXPECT_EQ(viewer->HorzScrollBar().Position(), 0) << "no further than the picture's edge";
    EXPECT_EQ(viewer->VertScrollBar().Position(), 0);
    // The mouse must be let go when the button is released, or later clicks would still go to the
    // image.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Viewers, CtrlCCopiesThePicture) {
    TViewWindow* viewer = Open(30, 20);
    SetForegroundWindow(viewer->Handle());
    PumpFor(100);
    // Replaces whatever was on the clipboard, so that a picture left from earlier cannot pass for
    // the copied one.
    PutClipboardText("before");
    PressChord({VK_CONTROL, 'C'});
    const ClipboardContents copied = ReadClipboard();
    ASSERT_TRUE(copied.HasPicture()) << "the clipboard holds: " << copied.text;
    EXPECT_EQ(copied.header.biWidth, 30);
    // The sign of the height only tells the order of the rows, and either order will do.
    EXPECT_EQ(std::abs(copied.header.biHeight), 20);
    // The first column is black in the top 16 rows. Row 18 lies below them in the third band,
    // which is red.
    EXPECT_EQ(copied.Pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(copied.Pixel(0, 18), RGB(255, 0, 0));
    EXPECT_EQ(viewer->Image1->Picture().Width(), 30) << "the viewer keeps its picture";
}

TEST_F(Viewers, ViewersOpenedInTurnStandCascadedWithinTheWorkArea) {
    const RECT area = WorkArea();
    std::vector<RECT> places;
    // All four stay open, since a place is taken only as long as its viewer stands there.
    for (int i = 0; i < 4; ++i) {
        RECT r;
        GetWindowRect(Open(100, 80)->Handle(), &r);
        places.push_back(r);
    }
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_GE(places[i].left, area.left);
        EXPECT_LE(places[i].right, area.right);
        EXPECT_LE(places[i].bottom, area.bottom);
        // Looks back at the earlier viewers only, so each pair is compared once. Sharing a left or
        // a top edge is allowed, sharing both is not.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(places[i].left == places[j].left && places[i].top == places[j].top)
                << "viewers " << j << " and " << i << " at " << places[i].left << ", "
                << places[i].top;
    }
}
