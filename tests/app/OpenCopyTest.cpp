// The open and copy commands on a listed folder, in the test's own message loop.
#include "ClipboardReader.h"
#include "DialogAnswerer.h"
#include "graphics/Bitmap.h"
#include "MessagePump.h"
#include "OrgView.h"
#include "PostedCall.h"
#include "ScanFixture.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {
// Green is what the plug-in answer "00a000" gives, since 0xA0 is 160. The answers write red first,
// whereas a COLORREF holds red in its lowest byte.
const COLORREF Red = RGB(255, 0, 0), Green = RGB(0, 160, 0), Blue = RGB(0, 0, 255);

// Runs the window's command handlers on chosen rows and judges them by the viewers the window then
// owns and by the clipboard. Rows are plain indexes into the list as it is sorted at that moment.
struct Commands : testing::Test, ScanFixture {
    // Lists the pictures folder under the all-types entry.
    void List(int expected) {
        // Tests that need the window before the listing, to set the timeout or to look at the
        // entries, make it themselves, and it is kept.
        if (!window)
            MakeWindow();
        Select(pictures);
        // The count is read straight after Select, so this relies on the listing having ended by
        // then. A failure here leaves only this helper; the test body goes on.
        ASSERT_EQ(window->ListView1->ItemCount(), expected);
    }

    // Replaces the whole selection; an empty vector leaves nothing selected. The order of the rows
    // does not show in the result, so {1, 0} and {0, 1} select the same. Each row must exist in
    // the list.
    void SelectRows(const std::vector<int>& rows) {
        for (int i = 0; i < window->ListView1->ItemCount(); ++i)
            window->ListView1->Items(i)->SetSelected(false);
        for (int row : rows)
            window->ListView1->Items(row)->SetSelected(true);
    }

    // Compares the wide captions, so names that differ only in characters a code page lacks stay
    // apart. The result is -1 for a name not listed, which must not be handed on to SelectRows.
    int RowOf(const std::wstring& name) {
        for (int i = 0; i < window->ListView1->ItemCount(); ++i)
            if (window->ListView1->Items(i)->WideCaption() == name)
                return i;
        return -1;
    }

    // The viewers the window owns, in the order they were opened.
    std::vector<TViewWindow*> Viewers() {
        // Collected anew on each call, because viewers come and go while commands run; pointers
        // from an earlier call may belong to a viewer that has closed since.
        std::vector<TViewWindow*> viewers;
        for (int i = 0; i < window->ComponentCount(); ++i)
            if (auto* viewer = dynamic_cast<TViewWindow*>(window->Components(i)))
                viewers.push_back(viewer);
        return viewers;
    }

    static std::wstring CaptionOf(TViewWindow& viewer) {
        wchar_t caption[MAX_PATH] = L"";
        // Reads the stored caption without sending WM_GETTEXT, so the viewer's window procedure
        // takes no part in it.
        InternalGetWindowText(viewer.Handle(), caption, MAX_PATH);
        return caption;
    }

    // One corner pixel is enough where the test pictures have a single colour.
    static COLORREF Shown(TViewWindow& viewer) { return viewer.Image1->Picture().Pixel(0, 0); }

    std::wstring PathOf(const std::wstring& name) { return TextToWide(pictures) + L"\\" + name; }
};
} // namespace

TEST_F(Commands, WithNothingSelectedNothingOpensAndNothingIsCopied) {
    Bitmap("a.bmp", 4, 4, Red);
    List(1);
    SelectRows({});
    // A known text tells an untouched clipboard from one that the copy command emptied.
    PutClipboardText("before");
    window->ListView1DblClick(window->ListView1);
    window->popMnu_imagecopyClick(window->popMnu_imagecopy);
    EXPECT_TRUE(Viewers().empty());
    EXPECT_EQ(ReadClipboard().text, "before");
}

TEST_F(Commands, EverySelectedFileOpensInAViewerOfItsOwnInListOrder) {
    Bitmap("a.bmp", 40, 30, Red);
    Bitmap("b.bmp", 50, 20, Green);
    Bitmap("c.bmp", 30, 60, Blue);
    List(3);
    // Sorted downwards, rows 0, 1 and 2 are c.bmp, b.bmp and a.bmp, so list order differs from the
    // order in which the files were made. All three differ in size and colour, so a mix-up of two
    // would show.
    window->mnuView_sort_downClick(nullptr);
    SelectRows({0, 1, 2});
    window->popMnu_view->Click();
    const std::vector<TViewWindow*> viewers = Viewers();
    ASSERT_EQ(viewers.size(), 3u);
    const struct {
        const wchar_t* name;
        int width, height;
        COLORREF colour;
    } expected[] = {{L"c.bmp", 30, 60, Blue}, {L"b.bmp", 50, 20, Green}, {L"a.bmp", 40, 30, Red}};
    for (size_t i = 0; i < viewers.size(); ++i) {
        TViewWindow& viewer = *viewers[i];
        EXPECT_EQ(CaptionOf(viewer), PathOf(expected[i].name));
        EXPECT_TRUE(viewer.popMnu_view100->Checked());
        EXPECT_EQ(viewer.PictureWidth, expected[i].width);
        EXPECT_EQ(viewer.PictureHeight, expected[i].height);
        EXPECT_EQ(viewer.Image1->Width(), expected[i].width);
        EXPECT_EQ(Shown(viewer), expected[i].colour);
        EXPECT_TRUE(IsWindowVisible(viewer.Handle()));
    }
    // Closing one leaves the browser and the others.
    viewers[1]->Close();
    // The closed viewer may leave the component list only once further messages are handled, hence
    // the wait. The vector above still holds its pointer and is not used again.
    EXPECT_TRUE(AwaitState("two viewers left", [&] { return Viewers().size() == 2u; },
                           [&] { return std::to_string(Viewers().size()) + " viewers"; }));
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
}

TEST_F(Commands, JpegAndJpeFilesAreReadThroughTheJpgEntryByBothCommands) {
    // The plug-in names only *.jpg; the files below have the two other extensions.
    TestPlugin& jpg = Plugin("jpg.spi", {{"filter", "*.jpg"}, {"color", "112233"}});
    Picture("photo.jpeg", {0xFF, 0xD8, 0xFF});
    Picture("photo.jpe", {0xFF, 0xD8, 0xFF});
    MakeWindow();
    List(2);
    // Drops what the listing logged, so that the count at the end covers the two commands alone.
    jpg.ClearLog();
    SelectRows({0, 1});
    window->ListView1DblClick(window->ListView1);
    ASSERT_EQ(Viewers().size(), 2u);
    for (TViewWindow* viewer : Viewers())
        EXPECT_EQ(Shown(*viewer), RGB(0x11, 0x22, 0x33));
    SelectRows({RowOf(L"photo.jpe")});
    window->popMnu_imagecopyClick(window->popMnu_imagecopy);
    EXPECT_EQ(ReadClipboard().Pixel(0, 0), RGB(0x11, 0x22, 0x33));
    int decoded = 0;
    // rfind with position 0 matches only at the start of the line, and each match adds 1.
    for (const std::string& line : jpg.Log())
        decoded += line.rfind("GetPicture ", 0) == 0;
    // Two reads for the two viewers and one for the copy.
    EXPECT_EQ(decoded, 3);
}

TEST_F(Commands, OfTwoEntriesForOneExtensionTheFirstSuppliesThePlugin) {
    Plugin("first.spi", {{"filter", "*.tst"}, {"color", "FF0000"}});
    Plugin("second.spi", {{"filter", "*.tst"}, {"color", "0000FF"}});
    Picture("picture.tst", {1, 2, 3});
    MakeWindow();
    int first = -1;
    // Which of the two plug-ins comes first is not assumed: the loop stops at the first "*.tst"
    // entry, and the expected colour follows from the plug-in that entry names.
    for (int i = 0; i < window->ComboBox1->Count() && first < 0; ++i)
        if (window->ComboBox1->Items(i) == "*.tst")
            first = i;
    ASSERT_GE(first, 0);
    // The object behind an entry is a string list whose first string is the plug-in's file name.
    const std::string plugin = (*static_cast<TStringList*>(window->ComboBox1->Objects(first)))[0];
    const COLORREF expected = plugin == "first.spi" ? Red : Blue;
    // Listed once under each entry; either row reads through the first.
    List(2);
    // The second row is chosen because it is the one that could lead to the second plug-in.
    SelectRows({1});
    window->ListView1DblClick(window->ListView1);
    ASSERT_EQ(Viewers().size(), 1u);
    EXPECT_EQ(Shown(*Viewers()[0]), expected) << plugin;
    window->popMnu_imagecopyClick(window->popMnu_imagecopy);
    EXPECT_EQ(ReadClipboard().Pixel(0, 0), expected) << plugin;
}

TEST_F(Commands, CopyPutsTheFirstSelectedPictureInListOrderOnTheClipboard) {
    Bitmap("a.bmp", 6, 4, Red);
    Bitmap("b.bmp", 3, 5, Blue);
    List(2);
    window->mnuView_sort_downClick(nullptr);
    // After the downward sort row 0 is b.bmp. Row 1 is selected first, yet the copy must be b.bmp
    // with its 3 by 5 pixels, not a.bmp.
    SelectRows({1, 0});
    window->popMnu_imagecopyClick(window->popMnu_imagecopy);
    const ClipboardContents copied = ReadClipboard();
    EXPECT_EQ(copied.header.biWidth, 3);
    EXPECT_EQ(copied.header.biHeight, 5);
    // The last column and row of a 3 by 5 picture, so the pixels have to be complete up to the far
    // corner.
    EXPECT_EQ(copied.Pixel(2, 4), Blue);
    EXPECT_TRUE(copied.bitmap);
}

TEST_F(Commands, ACopiedPictureOf8BitsOrFewerKeepsItsDepthAndPalette) {
    // An answer with @ and a name holds for that file alone, so one plug-in gives three depths.
    // Index 2 picks the third palette colour, 00ff00.
    Plugin("dat.spi", {{"filter", "*.dat"},
                       {"width", "3"},
                       {"height", "2"},
                       {"bits@eight.dat", "8"},
                       {"bits@four.dat", "4"},
                       {"palette", "102030,ff0000,00ff00,0000ff"},
                       {"index", "2"},
                       {"color@deep.dat", "0000ff"}});
    for (const char* name : {"eight.dat", "four.dat", "deep.dat"})
        Picture(name, {1});
    List(3);
    const struct {
        const wchar_t* name;
        WORD bitCount;
        bool palette;
    } cases[] = {{L"eight.dat", 8, true}, {L"four.dat", 4, true}, {L"deep.dat", 24, false}};
    for (const auto& c : cases) {
        // Looked up by name, as the listing sorts the files differently from the cases.
        SelectRows({RowOf(c.name)});
        window->popMnu_imagecopyClick(window->popMnu_imagecopy);
        const ClipboardContents copied = ReadClipboard();
        EXPECT_EQ(copied.header.biBitCount, c.bitCount) << WideToText(c.name);
        EXPECT_EQ(copied.palette, c.palette) << WideToText(c.name);
        if (c.palette) {
            // The number of colours is left open; the checks below need only entries 0 to 2.
            ASSERT_GE(copied.colours.size(), 3u);
            EXPECT_EQ(copied.colours[2].rgbGreen, 0xff);
            // Entry 0 is 102030, so red and blue swapped would give 0x30 here.
            EXPECT_EQ(copied.colours[0].rgbRed, 0x10);
        }
    }
}

TEST_F(Commands, DeselectingAllWhileFilesOpenStopsAfterTheCurrentFile) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        Bitmap(name, 8, 8, Green);
    List(3);
    SelectRows({0, 1, 2});
    // As if the user clicked beside the items while the first window painted.
    PostCall([&] { SelectRows({}); });
    // All three rows are selected when the command starts. The posted call runs only once the
    // command lets messages through, and by then a.bmp is being opened; b.bmp and c.bmp must be
    // given up because they are no longer selected.
    window->ListView1DblClick(window->ListView1);
    ASSERT_EQ(Viewers().size(), 1u);
    EXPECT_EQ(CaptionOf(*Viewers()[0]), PathOf(L"a.bmp"));
}

TEST_F(Commands, AFileThePluginCannotDecodeGetsNoViewerAndOneBoxNamesIt) {
    const std::string ifwic = std::string(TESSALINE_DIST) + "/ifwic.spi";
    // A real decoder is put in the plug-in folder before List makes the window.
    temp.Write("plugins\\ifwic.spi", FileBytes(ifwic));
    const std::vector<unsigned char> photo =
        FileBytes(std::string(TESSALINE_FIXTURES) + "/progressive.jpg");
    Picture("a-good.jpg", photo);
    // A JPEG's first bytes, then nothing a decoder can use.
    Picture("b-broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3});
    Picture("c-good.jpg", photo);
    List(3);
    SelectRows({0, 1, 2});
    {
        DialogAnswerer box(IDOK);
        window->ListView1DblClick(window->ListView1);
        ASSERT_TRUE(box.Wait());
        EXPECT_NE(box.Text().find("b-broken.jpg: "), std::string::npos) << box.Text();
        // Both readable files have "good" in their names, so this one search rules out both.
        EXPECT_EQ(box.Text().find("good"), std::string::npos) << box.Text();
    }
    const std::vector<TViewWindow*> viewers = Viewers();
    ASSERT_EQ(viewers.size(), 2u);
    EXPECT_EQ(CaptionOf(*viewers[0]), PathOf(L"a-good.jpg"));
    EXPECT_EQ(CaptionOf(*viewers[1]), PathOf(L"c-good.jpg"));
    for (TViewWindow* viewer : viewers)
        EXPECT_EQ(viewer->PictureWidth, 32);

    // Copy: the clipboard keeps what it held, and the box names the file.
    window->popMnu_imagecopyClick(window->popMnu_imagecopy);
    // All three rows are still selected, so the copy takes the first, a-good.jpg, which is also
    // the first viewer's picture.
    EXPECT_EQ(ReadClipboard().Pixel(0, 0), viewers[0]->Image1->Picture().Pixel(0, 0));
    PutClipboardText("before");
    SelectRows({1});
    {
        DialogAnswerer box(IDOK);
        window->popMnu_imagecopyClick(window->popMnu_imagecopy);
        ASSERT_TRUE(box.Wait());
        EXPECT_NE(box.Text().find("b-broken.jpg: "), std::string::npos) << box.Text();
    }
    const ClipboardContents after = ReadClipboard();
    // The text must survive and no picture may appear, which shows that a failed copy leaves the
    // clipboard as it was.
    EXPECT_EQ(after.text, "before");
    EXPECT_FALSE(after.HasPicture());
}

TEST_F(Commands, AFileOnWhichThePluginFaultsGetsNoViewerAndTheBoxSaysWhy) {
    // The fault is tied to b.png, between two files that decode, so c.png shows whether reading
    // goes on after the crash.
    Plugin("crash.spi", {{"filter", "*.png"}, {"color", "ff0000"}, {"fault@b.png", "null-write"}});
    for (const char* name : {"a.png", "b.png", "c.png"})
        Picture(name, {1});
    {
        // The listing decodes the files too and meets the same fault, so its box needs an answerer
        // in place before List is called.
        DialogAnswerer listed(IDOK);
        List(3);
        ASSERT_TRUE(listed.Wait());
    }
    SelectRows({0, 1, 2});
    {
        DialogAnswerer box(IDOK);
        window->ListView1DblClick(window->ListView1);
        ASSERT_TRUE(box.Wait());
        EXPECT_NE(box.Text().find("b.png: プラグインが異常終了しました"), std::string::npos)
            << box.Text();
    }
    EXPECT_EQ(Viewers().size(), 2u) << "the others open, from a fresh host";
    PutClipboardText("before");
    SelectRows({RowOf(L"b.png")});
    {
        DialogAnswerer box(IDOK);
        window->popMnu_imagecopyClick(window->popMnu_imagecopy);
        ASSERT_TRUE(box.Wait());
    }
    EXPECT_EQ(ReadClipboard().text, "before");
}

TEST_F(Commands, APictureTooLargeToHoldIsAnErrorThatNamesIt) {
    Plugin("huge.spi",
           {{"filter", "*.tst"}, {"header-width", "30000"}, {"header-height", "30000"}});
    BitmapSample sample;
    sample.Width = sample.Height = 1;
    std::vector<unsigned char> huge = MakeBitmapFile(sample);
    // Only the header is changed; the file keeps the pixel data of a 1 by 1 picture. At 24 bits,
    // 30000 by 30000 pixels would take 2,700,000,000 bytes, more than a signed 32-bit number
    // holds.
    PutU32(huge, BitmapOffsets::Width, 30000);
    PutU32(huge, BitmapOffsets::Height, 30000);
    Bitmap("a.bmp", 5, 5, Red);
    Picture("b-huge.bmp", huge);
    Picture("c-huge.tst", {1, 2, 3});
    Bitmap("d.bmp", 5, 5, Blue);
    MakeWindow();
    {
        // Answers a box the listing may show; the test does not depend on one appearing.
        DialogAnswerer scanBox(IDOK);
        List(4);
    }
    SelectRows({0, 1, 2, 3});
    DialogAnswerer box(IDOK);
    window->ListView1DblClick(window->ListView1);
    ASSERT_TRUE(box.Wait());
    // One box has to name both files, one read as a bitmap and one through the plug-in. The blue
    // picture comes after them in the list, so its viewer shows that neither ended the command.
    EXPECT_NE(box.Text().find("b-huge.bmp: "), std::string::npos) << box.Text();
    EXPECT_NE(box.Text().find("c-huge.tst: "), std::string::npos) << box.Text();
    const std::vector<TViewWindow*> viewers = Viewers();
    ASSERT_EQ(viewers.size(), 2u);
    EXPECT_EQ(Shown(*viewers[0]), Red);
    EXPECT_EQ(Shown(*viewers[1]), Blue);
}

// A code page without é may turn it into a plain e, and the first name would then open the second
// file. The different colours reveal such a mix-up, as well as a name that cannot be converted at
// all.
TEST_F(Commands, TheViewerAndTheClipboardGetTheFileTheRowNames) {
    Bitmap(L"caf\u00e9.bmp", 4, 4, Red);
    Bitmap(L"cafe.bmp", 4, 4, Blue);
    Bitmap(L"\ud55c.bmp", 4, 4, Green);
    List(3);
    for (const auto& [name, colour] :
         {std::pair{L"caf\u00e9.bmp", Red}, {L"cafe.bmp", Blue}, {L"\ud55c.bmp", Green}}) {
        SelectRows({RowOf(name)});
        window->ListView1DblClick(window->ListView1);
        // Viewers from earlier passes stay open, so the newest is the last one.
        TViewWindow& viewer = *Viewers().back();
        EXPECT_EQ(CaptionOf(viewer), PathOf(name));
        EXPECT_EQ(Shown(viewer), colour);
        window->popMnu_imagecopyClick(window->popMnu_imagecopy);
        EXPECT_EQ(ReadClipboard().Pixel(0, 0), colour);
    }
}

TEST_F(Commands, WhileAPluginHangsTheWindowPaintsAndStopOrEscGivesTheReadUp) {
    TestPlugin& plugin = Plugin("hang.spi", {{"filter", "*.png"}, {"fault@b.png", "endless-loop"}});
    for (const char* name : {"a.png", "b.png"})
        Picture(name, {1});
    MakeWindow();
    // Set before the listing, which also runs into the endless loop at b.png and has to give it up
    // by itself.
    window->Spi1->SetTimeout(1000);
    {
        DialogAnswerer listed(IDOK);
        List(2);
        ASSERT_TRUE(listed.Wait()) << "the listing marks b.png as hanging";
    }
    // The plug-in writes this line when it is asked about b.png, before it hangs. Counting the
    // lines therefore counts the reads that began, although none of them comes to an end.
    const std::string decodeOfB = "IsSupported " + pictures + "\\b.png buffer 01000000";
    auto decodesOfB = [&] {
        const std::vector<std::string> log = plugin.Log();
        return std::count(log.begin(), log.end(), decodeOfB);
    };
    HWND list = window->ListView1->Handle();
    // The stop command is clicked directly, whereas Esc is posted to the list and takes effect
    // only if the waiting command handles messages.
    const struct {
        const char* what;
        std::function<void()> command;
        std::function<void()> giveUp;
    } cases[] = {
        {"open, stop command", [&] { window->ListView1DblClick(window->ListView1); },
         [&] { window->sbStop->Click(); }},
        {"copy, Esc", [&] { window->popMnu_imagecopyClick(window->popMnu_imagecopy); },
         [&] { PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SelectRows({RowOf(L"b.png")});
        PutClipboardText("before");
        // The log still holds the reads of the listing and of the case before, so only the
        // increase matters: with 1 line here, the command makes it 2, and secondReads must be 2 as
        // well.
        const auto before = decodesOfB();
        auto secondReads = before;
        // Both watchers are set up before the command, because the command does not return while
        // the plug-in hangs; their calls run from inside its wait.
        const CallWhen reading([&] { return decodesOfB() > before; },
                               [&] {
                                   // Leaves the list with an area to paint, which goes away only
                                   // if the window still handles its messages.
                                   InvalidateRect(list, nullptr, TRUE);
                                   // A second command reads nothing while one waits.
                                   window->ListView1DblClick(window->ListView1);
                                   window->popMnu_imagecopyClick(window->popMnu_imagecopy);
                                   window->mnuView_readClick(nullptr);
                                   secondReads = decodesOfB();
                               });
        // Gives the read up only after the area made invalid above has been painted. The condition
        // looks at the first watcher, so that one must be declared earlier and outlive this one.
        const CallWhen painted(
            [&] { return reading.Called() && !GetUpdateRect(list, nullptr, FALSE); }, c.giveUp);
        // The last argument limits the wait to a second, since here the good outcome is that no
        // box comes.
        DialogAnswerer noBox(IDOK, "", 1, 1000);
        c.command();
        ASSERT_TRUE(reading.Called());
        EXPECT_TRUE(painted.Called()) << "the list repaints while the read waits";
        EXPECT_EQ(secondReads, before + 1);
        EXPECT_FALSE(noBox.Wait()) << "a read given up is no error";
        EXPECT_TRUE(Viewers().empty());
        EXPECT_EQ(ReadClipboard().text, "before");
        EXPECT_FALSE(window->sbRead->Down());
        EXPECT_EQ(window->ListView1->ItemCount(), 2) << "no listing started";
    }
    // Nothing of the stop is left for the next command.
    plugin.SetAnswers({{"filter", "*.png"}});
    window->ListView1DblClick(window->ListView1);
    EXPECT_EQ(Viewers().size(), 1u);
}

// What the user sees of the first viewer while its picture is still read.
struct ShownAhead {
    bool visible = false;
    bool withoutPicture = false;
    int clientWidth = 0, clientHeight = 0;
    std::wstring caption;
};

TEST_F(Commands, AViewerShowsAtThePicturesSizeWhileThePluginDecodesIt) {
    const std::map<std::string, std::string> answers = {
        {"filter", "*.png"}, {"width", "200"}, {"height", "150"}, {"color", "ff0000"}};
    TestPlugin& plugin = Plugin("slow.spi", answers);
    Picture("a.png", {1});
    // Listed while the plug-in still answers at once; the delay is added afterwards, so that only
    // the open command meets it.
    List(1);
    std::map<std::string, std::string> slow = answers;
    slow["delay"] = "1500";
    plugin.SetAnswers(slow);
    SelectRows({0});
    ShownAhead seen;
    const CallWhen shown(
        [&] { return !Viewers().empty() && IsWindowVisible(Viewers()[0]->Handle()); },
        [&] {
            TViewWindow& viewer = *Viewers()[0];
            // Noted down during the decode, as this state is gone when the command returns. A
            // picture width of 0 means that the viewer has no picture yet.
            seen = {true, viewer.Image1->Picture().Width() == 0, viewer.ClientWidth(),
                    viewer.ClientHeight(), CaptionOf(viewer)};
        });
    window->ListView1DblClick(window->ListView1);
    ASSERT_TRUE(shown.Called()) << "no viewer on the screen while the plug-in decoded";
    EXPECT_TRUE(seen.withoutPicture) << "the picture was there before it was decoded";
    EXPECT_EQ(seen.clientWidth, 200);
    EXPECT_EQ(seen.clientHeight, 150);
    EXPECT_EQ(seen.caption, PathOf(L"a.png"));
    ASSERT_EQ(Viewers().size(), 1u);
    TViewWindow& viewer = *Viewers()[0];
    EXPECT_EQ(Shown(viewer), Red);
    // The size is the one seen before the decode, so the viewer did not jump when its picture
    // arrived.
    EXPECT_EQ(viewer.ClientWidth(), 200);
    EXPECT_EQ(viewer.ClientHeight(), 150);
    EXPECT_TRUE(viewer.popMnu_view100->Checked());
}

TEST_F(Commands, AViewerShownAheadOfItsPictureFollowsWhatTheDecodeGives) {
    const std::map<std::string, std::string> answers = {
        {"filter", "*.png"}, {"width", "200"}, {"height", "150"}, {"color", "ff0000"}};
    TestPlugin& plugin = Plugin("slow.spi", answers);
    Picture("a.png", {1});
    List(1);
    SelectRows({0});
    // Each case gives what must be left after the command. In the first, the viewer may open at
    // the described 300 by 240 but has to end at the decoded width of 200; in the second, it was
    // shown for a picture that never came and must go again.
    const struct {
        const char* what;
        std::map<std::string, std::string> answers;
        bool closedMeanwhile;
        size_t viewers;
        int clientWidth;
        bool box;
    } cases[] = {
        {"described larger than it decodes", {{"info-width", "300"}, {"info-height", "240"}},
         false, 1, 200, false},
        {"described, then not decoded", {{"picture", "2"}}, false, 0, 0, true},
        {"closed by the user while it is decoded", {}, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous case left, so that the first viewer is the one this case
        // opens. The loop runs over a copy of the pointers, so deleting does not disturb it.
        for (TViewWindow* viewer : Viewers())
            delete viewer;
        std::map<std::string, std::string> slow = answers;
        slow["delay"] = "500";
        // The case's answers are laid over the common ones, so a case without any is a plain slow
        // read.
        for (const auto& answer : c.answers)
            slow[answer.first] = answer.second;
        plugin.SetAnswers(slow);
        bool wasShown = false;
        const CallWhen shown(
            [&] { return !Viewers().empty() && IsWindowVisible(Viewers()[0]->Handle()); },
            [&] {
                wasShown = true;
                if (c.closedMeanwhile)
                    Viewers()[0]->Close();
            });
        // Waits long for a box that has to come, and only a second where none may come.
        DialogAnswerer box(IDOK, "", 1, c.box ? 10000 : 1000);
        window->ListView1DblClick(window->ListView1);
        EXPECT_TRUE(wasShown);
        EXPECT_EQ(box.Wait(), c.box);
        // Lets the messages of a closing viewer be handled before the viewers are counted.
        PumpFor(100);
        ASSERT_EQ(Viewers().size(), c.viewers);
        if (c.viewers) {
            EXPECT_EQ(Viewers()[0]->ClientWidth(), c.clientWidth);
            EXPECT_EQ(Viewers()[0]->PictureWidth, c.clientWidth);
            EXPECT_EQ(Shown(*Viewers()[0]), Red);
        }
    }
}

// Each viewer keeps its picture where the host put it; the host puts the
// next one elsewhere.
TEST_F(Commands, EveryViewerKeepsItsOwnPictureAsTheHostReadsMore) {
    TestPlugin& plugin = Plugin("rows.spi", {{"filter", "*.png"}});
    Picture("a.png", {1});
    List(1);
    SelectRows({0});
    // The row colours run from the top as seen, also for the negative height: the first must be at
    // the top and the last at the bottom. The 32-bit picture is expected to be held at 24 bits.
    const struct {
        const char* what;
        std::map<std::string, std::string> answers;
        COLORREF top, bottom;
        TPixelFormat format;
    } opened[] = {
        {"24 bits", {{"height", "3"}, {"rowcolors", "ff0000,00a000,0000ff"}}, Red, Blue,
         TPixelFormat::pf24bit},
        {"24 bits, top-down", {{"height", "-3"}, {"rowcolors", "0000ff,00a000,ff0000"}}, Blue, Red,
         TPixelFormat::pf24bit},
        {"8 bits", {{"bits", "8"}, {"rowcolors", "00a000,ff0000,0000ff"}}, Green, Blue,
         TPixelFormat::pf8bit},
        {"32 bits", {{"bits", "32"}, {"rowcolors", "0000ff,ff0000,00a000"}}, Blue, Green,
         TPixelFormat::pf24bit},
    };
    // No box says a file could not be read.
    const auto read = [](const std::function<void()>& command) {
        DialogAnswerer box(IDOK, "", 1, 1000);
        command();
        return !box.Wait();
    };
    for (const auto& open : opened) {
        std::map<std::string, std::string> answers = open.answers;
        // SetAnswers takes the complete set, so the filter has to be given again each time.
        answers["filter"] = "*.png";
        plugin.SetAnswers(answers);
        EXPECT_TRUE(read([&] { window->ListView1DblClick(window->ListView1); })) << open.what;
    }
    // A lambda without a result, as ASSERT_EQ needs. With a wrong number of viewers it returns
    // before the loop could index past the table.
    const auto expectShown = [&](const char* when) {
        const std::vector<TViewWindow*> viewers = Viewers();
        ASSERT_EQ(viewers.size(), std::size(opened)) << when;
        for (size_t i = 0; i < viewers.size(); ++i) {
            const TBitmap& picture = viewers[i]->Image1->Picture();
            EXPECT_EQ(picture.Pixel(1, 0), opened[i].top) << opened[i].what << when;
            EXPECT_EQ(picture.Pixel(1, picture.Height() - 1), opened[i].bottom)
                << opened[i].what << when;
            EXPECT_EQ(picture.PixelFormat(), opened[i].format) << opened[i].what << when;
        }
    };
    // Checked only after all four are open, so the first picture has already outlived three
    // further reads.
    expectShown("");
    // The copy command's picture goes through the same host.
    plugin.SetAnswers({{"filter", "*.png"}, {"color", "ffffff"}});
    ASSERT_TRUE(read([&] { window->popMnu_imagecopyClick(window->popMnu_imagecopy); }));
    EXPECT_EQ(ReadClipboard().Pixel(0, 0), RGB(255, 255, 255));
    expectShown(", after a copy");
}

TEST_F(Commands, CommandsOfOneTypeShareAHostThatLoadsThePluginOnce) {
    TestPlugin& png = Plugin("png.spi", {{"filter", "*.png"}, {"color", "ff0000"}});
    Plugin("tst.spi", {{"filter", "*.tst"}, {"color", "0000ff"}});
    for (const char* name : {"a.png", "b.png", "c.tst"})
        Picture(name, {1});
    List(3);
    // Both load counts are taken after the listing, which loads the plug-in as well, so that the
    // commands are measured by the increase alone.
    const size_t listingLoads = png.Loads().size();
    auto attaches = [](const TestPlugin& plugin) {
        const std::vector<std::string> loads = plugin.Loads();
        return std::count_if(loads.begin(), loads.end(), [](const std::string& line) {
            return line.rfind("attach", 0) == 0;
        });
    };
    const auto pngAttachesListed = attaches(png);
    png.ClearLog();
    SelectRows({RowOf(L"a.png")});
    window->ListView1DblClick(window->ListView1);
    SelectRows({RowOf(L"a.png"), RowOf(L"b.png")});
    window->ListView1DblClick(window->ListView1);
    window->popMnu_imagecopyClick(window->popMnu_imagecopy);
    EXPECT_EQ(Viewers().size(), 3u);
    EXPECT_EQ(ReadClipboard().Pixel(0, 0), Red);
    EXPECT_EQ(attaches(png), pngAttachesListed + 1) << "one load for the four reads";
    // Exactly one more line than after the listing, the attach counted above, so the plug-in was
    // not released between the commands.
    EXPECT_EQ(png.Loads().size(), listingLoads + 1) << "and no release";
    const std::vector<std::string> log = png.Log();
    // One read for the first open, two for the second and one for the copy. The copy reads only
    // the first selected file, a.png.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("GetPicture ", 0) == 0; }),
              4);

    // Another type takes the host over; a plug-in that faulted is loaded afresh.
    SelectRows({RowOf(L"c.tst")});
    window->ListView1DblClick(window->ListView1);
    EXPECT_EQ(Shown(*Viewers().back()), Blue);
    png.SetAnswers({{"filter", "*.png"}, {"fault", "null-write"}});
    SelectRows({RowOf(L"a.png")});
    {
        DialogAnswerer box(IDOK);
        window->ListView1DblClick(window->ListView1);
        ASSERT_TRUE(box.Wait());
    }
    // a.png is still selected, so the same command now succeeds with the new colour. Green rather
    // than the earlier red shows that the picture comes from a read made after the fault.
    png.SetAnswers({{"filter", "*.png"}, {"color", "00a000"}});
    window->ListView1DblClick(window->ListView1);
    EXPECT_EQ(Shown(*Viewers().back()), Green);
}
