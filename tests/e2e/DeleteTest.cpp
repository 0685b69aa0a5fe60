// A user deletes thumbnails to the recycle bin.
#include "DialogAnswerer.h"
#include "Input.h"
#include "MessagePump.h"
#include "ProgramFixture.h"
#include "RecycleBinWatch.h"
#include <string>
#include <vector>

TEST_F(ProgramFixture, DeleteMovesTheClickedThumbnailsToTheRecycleBin) {
    const std::string samples = start.MakeFolder("samples");
    const std::vector<std::string> names{"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
    for (const std::string& name : names)
        start.Write("samples\\" + name, SolidBitmap(40, 40, 0x00FF00));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND list = ListFolder(samples, 4);
    ASSERT_NE(list, nullptr);
    // Taken before the deletion: the clicks need these places, and so does the check at the end
    // that c has moved to where b was.
    std::vector<RECT> icons;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(ListItemText(list, i), names[i]);
        icons.push_back(ListItemRect(list, i, LVIR_ICON));
    }

    ClickAt(list, Centre(icons[1]));
    // With Ctrl held down, the click adds d to the selection instead of replacing b.
    ClickAt(list, Centre(icons[3]), false, false, VK_CONTROL);
    ASSERT_TRUE(AwaitState("b and d selected", [&] { return SelectedCount(list) == 2; },
                           [&] { return RowsSeen(list); }));
    // The watch and the answerer both have to be in place before the key is pressed, so that
    // neither the new arrivals in the bin nor the shell's question are missed. The answerer gets
    // the program's process id, as the question comes from that process.
    RecycleBinWatch bin(samples);
    DialogAnswerer answer(IDYES, "", 1, 10000, process.dwProcessId);
    PressKey(VK_DELETE);
    ASSERT_TRUE(answer.Wait()) << "the shell asks before it deletes";

    ASSERT_TRUE(AwaitState("the rows of b and d removed", [&] { return RowCount(list) == 2; },
                           [&] { return RowsSeen(list); }));
    EXPECT_EQ(FileNames(samples), (std::vector<std::wstring>{L"a.bmp", L"c.bmp"}));
    EXPECT_EQ(bin.Gained(), (std::vector<std::wstring>{L"b.bmp", L"d.bmp"}));
    EXPECT_EQ(ListItemText(list, 0), "a.bmp");
    EXPECT_EQ(ListItemText(list, 1), "c.bmp");
    // Row 1 is c by now, and its icon must lie where row 1 had its icon before.
    const RECT closedUp = ListItemRect(list, 1, LVIR_ICON);
    EXPECT_EQ(closedUp.left, icons[1].left) << "c takes the place of b";
    EXPECT_EQ(closedUp.top, icons[1].top);
    Screenshot("after-delete");
}
