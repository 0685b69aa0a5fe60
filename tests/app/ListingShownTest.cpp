// What the screen shows of the list while a folder of slow files is listed.
#include "PostedCall.h"
#include "ScanFixture.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>

namespace {
const COLORREF Red = RGB(255, 0, 0);

struct ListingShown : testing::Test, ScanFixture {
    // Files of a plug-in that takes this long to decode each, all red squares
    // that fill their thumbnails.
    void SlowFiles(int count, int milliseconds) {
        Plugin("slow.spi", {{"filter", "*.dat"},
                            {"delay", std::to_string(milliseconds)},
                            {"width", "4"},
                            {"height", "4"},
                            {"color", "ff0000"}});
        for (int i = 0; i < count; ++i)
            Picture("f" + std::to_string(100 + i) + ".dat", {1});
        MakeWindow();
        ChooseEntry("*.dat");
        // Two files at a time, so that the listing lasts while the test looks.
        window->ReadAheadHosts = 2;
    }

    // The colour the screen shows in the middle of a row's thumbnail;
    // CLR_INVALID when the row is not in the list's window.
    COLORREF OnScreen(int row) {
        HWND list = window->ListView1->Handle();
        RECT icon{LVIR_ICON, 0, 0, 0};
        RECT client;
        if (row >= window->ListView1->ItemCount() ||
            !SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&icon)) ||
            !GetClientRect(list, &client))
            return CLR_INVALID;
        POINT middle{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
        if (!PtInRect(&client, middle))
            return CLR_INVALID;
        ClientToScreen(list, &middle);
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, middle.x, middle.y);
        ReleaseDC(nullptr, screen);
        return colour;
    }

    int VerticalPosition() { return GetScrollPos(window->ListView1->Handle(), SB_VERT); }

    // How far down the list's scroll bar can go from where it is now.
    int RoomBelow() {
        SCROLLINFO bar{sizeof bar, SIF_ALL};
        if (!GetScrollInfo(window->ListView1->Handle(), SB_VERT, &bar))
            return 0;
        return bar.nMax - static_cast<int>(bar.nPage) + 1 - bar.nPos;
    }
};
} // namespace

TEST_F(ListingShown, ThumbnailsAreOnTheScreenSoonAfterTheirRowsWhileTheListingRuns) {
    SlowFiles(8, 300);
    int listedThen = -1;
    bool listingThen = false;
    const CallWhen shown([&] { return OnScreen(0) == Red && OnScreen(1) == Red; },
                         [&] {
                             listedThen = window->ListView1->ItemCount();
                             listingThen = window->sbRead->Down();
                         });
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 8);
    ASSERT_TRUE(shown.Called()) << "the first two thumbnails were never on the screen while the "
                                   "listing ran; the first shows "
                                << std::hex << OnScreen(0);
    EXPECT_TRUE(listingThen);
    EXPECT_LE(listedThen, 3) << "shown while the next file was read";
}

TEST_F(ListingShown, TheListStaysWhereTheUserScrolledItWhileRowsAreAdded) {
    SlowFiles(60, 60);
    int scrolledTo = -1, listedThen = -1;
    // Far enough to take the first row's thumbnail out of the window.
    const CallWhen scroll([&] { return RoomBelow() >= 150; },
                          [&] {
                              SendMessageA(window->ListView1->Handle(), WM_VSCROLL,
                                           MAKEWPARAM(SB_PAGEDOWN, 0), 0);
                              scrolledTo = VerticalPosition();
                              listedThen = window->ListView1->ItemCount();
                          });
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 60);
    ASSERT_TRUE(scroll.Called()) << "the rows shown while listed fill more than the window";
    EXPECT_GE(scrolledTo, 150) << "a page down";
    EXPECT_LT(listedThen, 60) << "scrolled while the listing ran";
    EXPECT_EQ(VerticalPosition(), scrolledTo);
    int top = 0;
    while (top < 60 && OnScreen(top) == CLR_INVALID)
        ++top;
    EXPECT_GT(top, 0) << "the first rows are scrolled out of the window";
    EXPECT_EQ(OnScreen(top), Red) << "row " << top << " shows its thumbnail";
}
