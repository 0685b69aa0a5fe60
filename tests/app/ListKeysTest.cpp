// The list's keys and its header, given as a user gives them, in the test's
// own message loop.
#include "ClipboardReader.h"
#include "DialogAnswerer.h"
#include "Input.h"
#include "MessagePump.h"
#include "OrgView.h"
#include "PostedCall.h"
#include "ScanFixture.h"
#include "sysutils/SysUtils.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <string>
#include <vector>

namespace {
const COLORREF Red = RGB(255, 0, 0), Green = RGB(0, 160, 0), Blue = RGB(0, 0, 255);

// The helpers put the focus where a user would have it and then send real keys or clicks, so the
// window's own key handling is tested and not just its handlers.
struct ListKeys : testing::Test, ScanFixture {
    // Lists the folder under the all-types entry; the list gets the keys.
    void List(const std::string& folder, int expected) {
        // A test may have made its window already, for example after placing plug-ins; that one is
        // then kept.
        if (!window)
            MakeWindow();
        Select(folder);
        ASSERT_EQ(window->ListView1->ItemCount(), expected);
        FocusList();
    }

    void FocusList() {
        // Keys go to the focused control of the foreground window, so both are set, and the short
        // pump lets the activation take effect before a key is sent.
        SetForegroundWindow(window->Handle());
        window->ListView1->SetFocus();
        PumpFor(50);
    }

    int ViewerCount() {
        int viewers = 0;
        // Viewers are found among the components of the main window; each one that casts to
        // TViewWindow adds one.
        for (int i = 0; i < window->ComponentCount(); ++i)
            viewers += dynamic_cast<TViewWindow*>(window->Components(i)) != nullptr;
        return viewers;
    }

    // Whether these keys open the popup menu; a user closes it again.
    bool PopupOpensOnKeys(std::initializer_list<WORD> keys) {
        // Set up before the keys are pressed, because an open menu holds control until the Escape
        // arrives.
        MenuAnswerer user(std::vector<WPARAM>{VK_ESCAPE}, 1000);
        PressChord(keys);
        return user.Wait();
    }

    // Each click apart from the last: two in a row make the header's double click.
    void ClickHeader(int column) {
        // Waits a little longer than the system's double-click time, so that two calls in a row
        // count as two single clicks.
        PumpFor(static_cast<int>(GetDoubleClickTime()) + 50);
        HWND header =
            reinterpret_cast<HWND>(SendMessageA(window->ListView1->Handle(), LVM_GETHEADER, 0, 0));
        RECT r{};
        // The rectangle comes in the header's own client coordinates, which is why the click is
        // aimed at the header and not at the list.
        SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r));
        ClickAt(header, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
};

} // namespace

TEST_F(ListKeys, CtrlASelectsEveryItemAndEnterOpensThemAll) {
    Bitmap("a.bmp", 8, 8, Red);
    Bitmap("b.bmp", 8, 8, Green);
    Bitmap("c.bmp", 8, 8, Blue);
    List(pictures, 3);
    // Starts from one selected row, so the count of 3 must come from Ctrl+A.
    window->ListView1->Items(0)->SetSelected(true);
    PressChord({VK_CONTROL, 'A'});
    EXPECT_EQ(window->ListView1->SelCount(), 3);
    PressKey(VK_RETURN);
    // The viewers may appear only while messages are handled, so the count is awaited and not read
    // at once.
    EXPECT_TRUE(PumpUntil([&] { return ViewerCount() == 3; })) << "viewers open: " << ViewerCount();
}

TEST_F(ListKeys, CtrlCCopiesThePictureExceptDuringAListing) {
    Bitmap("a.bmp", 6, 4, Red);
    List(pictures, 1);
    window->ListView1->Items(0)->SetSelected(true);
    // A known text goes in first: if the copy does not happen, the failure shows "before" and not
    // something left by another program.
    PutClipboardText("before");
    PressChord({VK_CONTROL, 'C'});
    const ClipboardContents copied = ReadClipboard();
    ASSERT_TRUE(copied.HasPicture()) << "the clipboard holds: " << copied.text;
    EXPECT_EQ(copied.header.biWidth, 6);
    EXPECT_EQ(copied.Pixel(0, 0), Red);

    std::string during;
    PostCall([&] {
        // A row is selected and the list focused during the listing, so a refusal cannot be put
        // down to an empty selection or a key that went elsewhere.
        window->ListView1->Items(0)->SetSelected(true);
        FocusList();
        PutClipboardText("during");
        PressChord({VK_CONTROL, 'C'});
        during = ReadClipboard().text;
    });
    // This listing handles the posted call while it runs; the text put in there must still be on
    // the clipboard afterwards.
    window->mnuView_readClick(nullptr);
    EXPECT_EQ(during, "during") << "a listing refuses the copy, as its popup";
}

TEST_F(ListKeys, F5ReadsTheFolderAgainFromTheListAndFromTheTree) {
    Bitmap("a.bmp", 4, 4, Red);
    List(pictures, 1);
    Bitmap("b.bmp", 4, 4, Green);
    PressKey(VK_F5);
    EXPECT_EQ(window->ListView1->ItemCount(), 2);
    Bitmap("c.bmp", 4, 4, Blue);
    // The same key must work while the tree has the focus, where the list does not receive it.
    window->FolderTree1->SetFocus();
    PressKey(VK_F5);
    EXPECT_EQ(window->ListView1->ItemCount(), 3);
}

TEST_F(ListKeys, BackspaceAndAltUpListTheParentFolder) {
    const std::string sub = temp.MakeFolder("pictures\\sub");
    Bitmap("top.bmp", 4, 4, Red);
    Bitmap("sub\\a.bmp", 4, 4, Green);
    MakeWindow();
    for (const auto keys : {std::initializer_list<WORD>{VK_BACK}, {VK_MENU, VK_UP}}) {
        SCOPED_TRACE(keys.size());
        Select(pictures);
        // The parent is opened first so that its subfolder has a node that can be selected. Each
        // round starts again from here, as the round before ended in the parent.
        ASSERT_NE(SelectAndOpen(pictures), nullptr);
        ASSERT_NE(Select(sub), nullptr);
        FocusList();
        PressChord(keys);
        EXPECT_EQ(window->FolderTree1->GetFolderPath(), AnsiToWide(pictures));
        // The parent's own file is the only row: a.bmp, which lies in the subfolder, must be gone.
        EXPECT_EQ(Captions(), std::vector<std::string>{"top.bmp"});
    }
}

TEST_F(ListKeys, TheContextMenuKeyAndShiftF10OpenThePopupForASelection) {
    Bitmap("a.bmp", 4, 4, Red);
    List(pictures, 1);
    for (const auto keys : {std::initializer_list<WORD>{VK_APPS}, {VK_SHIFT, VK_F10}}) {
        SCOPED_TRACE(*keys.begin());
        // The round before leaves the row selected, so it is cleared before the case without a
        // selection is tried.
        window->ListView1->Items(0)->SetSelected(false);
        EXPECT_FALSE(PopupOpensOnKeys(keys)) << "nothing selected";
        window->ListView1->Items(0)->SetSelected(true);
        EXPECT_TRUE(PopupOpensOnKeys(keys));
    }
}

TEST_F(ListKeys, HeaderClicksSortByTheirKeyAndASecondClickTurnsTheOrder) {
    // The names sort in the same order as the sizes, 9, 10 and 100, so a change between these two
    // keys alone never moves a row, and a turned order shows only the direction.
    for (const auto& file :
         {std::pair<std::string, int>{"b10.dat", 10}, {"a9.dat", 9}, {"c100.dat", 100}})
        Picture(file.first, std::vector<unsigned char>(file.second, 0));
    ListDatFiles();
    window->sbReport->Click();
    PumpFor(100);
    // Column 2 is the size. Compared as text, 10 and 100 would come before 9.
    ClickHeader(2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a9.dat", "b10.dat", "c100.dat"}));
    EXPECT_TRUE(window->mnuView_sort_size->Checked());
    EXPECT_EQ(Downs(), "uuDuDu");
    // The same column again turns the direction: the rows reverse and the last letter of Downs
    // becomes D in place of the fifth.
    ClickHeader(2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"c100.dat", "b10.dat", "a9.dat"}));
    EXPECT_TRUE(window->mnuView_sort_down->Checked());
    EXPECT_EQ(Downs(), "uuDuuD");
    // Another column changes the key only. The order stays descending, now by name, and a second
    // click on it turns back to ascending.
    ClickHeader(0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"c100.dat", "b10.dat", "a9.dat"}))
        << "another key keeps the direction";
    EXPECT_EQ(Downs(), "DuuuuD");
    ClickHeader(0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a9.dat", "b10.dat", "c100.dat"}));
    EXPECT_EQ(Downs(), "DuuuDu");
    // The buttons must stay as the last valid key left them: name down, ascending.
    ClickHeader(4);
    EXPECT_EQ(Downs(), "DuuuDu") << "the picture size is no key";
}
