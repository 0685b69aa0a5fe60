/*
 * Drives the main window through deletions as a user would, and checks the folder on disk, the
 * recycle bin, the rows and the dialogs against each other. A test fills a folder, opens it in the
 * window, selects rows, sets up the bin watch and the dialog answerer, and only then asks for the
 * deletion, because the question comes up while the deletion runs. The later tests check the path
 * list built for the shell, and the command that removes the program's registry key together with
 * its stored thumbnails.
 */
#include "DialogAnswerer.h"
#include "FileDeletion.h"
#include "Input.h"
#include "MessagePump.h"
#include "RecycleBinWatch.h"
#include "SavedRegistryKey.h"
#include "ScanFixture.h"
#include "classes/ScopeExit.h"
#include "sysutils/SysUtils.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// How a user asks for the deletion.
enum class Trigger { DeleteKey, ShiftDeleteKey, PopupItem };

struct Deleting : testing::Test, ScanFixture {
    // Makes the files before the window, then compares the number of rows with the number of names
    // once the folder is selected.
    void ListBitmaps(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            Bitmap(name, 8, 8, 0x00FF00);
        MakeWindow();
        ChooseEntry("");
        Select(pictures);
        ASSERT_EQ(window->ListView1->ItemCount(), static_cast<int>(names.size()));
    }

    // Adds to the selection; rows that are not named keep their state. It compares narrow
    // captions, which can be alike for two different files, so names outside the code page need
    // SelectExact.
    void SelectRows(const std::vector<std::string>& captions) {
        for (int i = 0; i < window->ListView1->ItemCount(); ++i) {
            TListItem* item = window->ListView1->Items(i);
            if (std::find(captions.begin(), captions.end(), item->Caption()) != captions.end())
                item->SetSelected(true);
        }
    }

    void SelectExact(const std::vector<std::wstring>& names) {
        for (int i = 0; i < window->ListView1->ItemCount(); ++i) {
            TListItem* item = window->ListView1->Items(i);
            if (std::find(names.begin(), names.end(), item->WideCaption()) != names.end())
                item->SetSelected(true);
        }
    }

    std::vector<std::string> SelectedCaptions() {
        std::vector<std::string> selected;
        for (int i = 0; i < window->ListView1->ItemCount(); ++i)
            if (window->ListView1->Items(i)->Selected())
                selected.push_back(window->ListView1->Items(i)->Caption());
        return selected;
    }

    // One position for each row, in row order, so that readings taken before and after a deletion
    // can be compared index by index.
    std::vector<POINT> IconPositions() {
        std::vector<POINT> positions(window->ListView1->ItemCount());
        for (size_t i = 0; i < positions.size(); ++i)
            SendMessageA(window->ListView1->Handle(), LVM_GETITEMPOSITION, i,
                         reinterpret_cast<LPARAM>(&positions[i]));
        return positions;
    }

    POINT CentreOf(const std::string& caption) {
        for (int i = 0; i < window->ListView1->ItemCount(); ++i)
            if (window->ListView1->Items(i)->Caption() == caption) {
                // LVM_GETITEMRECT reads which part is wanted from the rectangle's left member,
                // then overwrites all four members with the icon's bounds in client coordinates.
                // Bounds of 10 to 110 across give a centre of 60.
                RECT r{LVIR_ICON};
                SendMessageA(window->ListView1->Handle(), LVM_GETITEMRECT, i,
                             reinterpret_cast<LPARAM>(&r));
                return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            }
        // The failure is recorded without ending the test, so the caller still gets a point, the
        // client area's corner.
        ADD_FAILURE() << "no row " << caption;
        return POINT{};
    }

    // Asks for the deletion as a user would; the shell's dialogs are
    // answered while the shell runs them.
    void Ask(Trigger trigger, DialogAnswerer& answer) {
        // The keys are meant for the list, so its window comes to the front and the list takes the
        // focus before anything is pressed.
        SetForegroundWindow(window->Handle());
        window->ListView1->SetFocus();
        switch (trigger) {
        case Trigger::DeleteKey:
            PressKey(VK_DELETE);
            break;
        case Trigger::ShiftDeleteKey:
            PressChord({VK_SHIFT, VK_DELETE});
            break;
        case Trigger::PopupItem:
            ChooseDeleteFromThePopup();
            break;
        }
        // The pump's result is dropped, so a test learns through the answerer's Wait or Count
        // whether a question came.
        PumpUntil([&] { return answer.Done(); }, 20000);
    }

    // Right-clicks the selection and picks "ﾌｧｲﾙ削除", the third item, by keyboard.
    void ChooseDeleteFromThePopup() {
        // Pick counts from 0, so 2 is the third item. The answerer is made before the click that
        // opens the menu. The click needs a selected row to aim at: at(0) throws when there is
        // none.
        MenuAnswerer user(MenuAnswerer::Pick(2));
        ClickAt(window->ListView1->Handle(), CentreOf(SelectedCaptions().at(0)), true);
        EXPECT_TRUE(user.Wait());
    }
};

struct DeletingBy : Deleting, testing::WithParamInterface<Trigger> {};
} // namespace

// Taking away b, c and e leaves gaps in the middle and at the end. a.bmp must keep the first slot
// and d.bmp must move from the fourth to the second, which is why the positions are read before
// the deletion.
TEST_P(DeletingBy, YesMovesTheFilesToTheRecycleBinAndClosesUpTheThumbnails) {
    ListBitmaps({"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
    const std::vector<POINT> slots = IconPositions();
    SelectRows({"b.bmp", "c.bmp", "e.bmp"});
    // Made before the request, so that what the bin gains can be compared with the files of this
    // deletion alone.
    RecycleBinWatch bin(pictures);
    DialogAnswerer answer(IDYES);
    Ask(GetParam(), answer);
    ASSERT_TRUE(answer.Wait()) << "the shell asks once for all three";
    EXPECT_EQ(FileNames(pictures), (std::vector<std::wstring>{L"a.bmp", L"d.bmp"}));
    EXPECT_EQ(bin.Gained(), (std::vector<std::wstring>{L"b.bmp", L"c.bmp", L"e.bmp"}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.bmp", "d.bmp"}));
    const std::vector<POINT> now = IconPositions();
    ASSERT_EQ(now.size(), 2u);
    for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].x, slots[i].x) << i;
        EXPECT_EQ(now[i].y, slots[i].y) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Triggers, DeletingBy,
                         testing::Values(Trigger::DeleteKey, Trigger::ShiftDeleteKey,
                                         Trigger::PopupItem));

// The unselected c.bmp shows that the selection itself is kept after a No, not replaced by all
// rows or none.
TEST_F(Deleting, NoChangesNothing) {
    ListBitmaps({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
    SelectRows({"a.bmp", "b.bmp", "d.bmp"});
    RecycleBinWatch bin(pictures);
    DialogAnswerer answer(IDNO);
    Ask(Trigger::DeleteKey, answer);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(FileNames(pictures),
              (std::vector<std::wstring>{L"a.bmp", L"b.bmp", L"c.bmp", L"d.bmp"}));
    EXPECT_TRUE(bin.Gained().empty());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d.bmp"}));
    EXPECT_EQ(SelectedCaptions(), (std::vector<std::string>{"a.bmp", "b.bmp", "d.bmp"}));
}

// No box is expected, so there is no Wait to assert; a Count of zero after Ask shows that neither
// the shell nor the program asked.
TEST_F(Deleting, DeleteWithNothingSelectedAsksNothingAndDeletesNothing) {
    ListBitmaps({"a.bmp", "b.bmp"});
    DialogAnswerer answer(IDYES, "", 1, 1500);
    Ask(Trigger::DeleteKey, answer);
    EXPECT_EQ(answer.Count(), 0);
    EXPECT_EQ(FileNames(pictures), (std::vector<std::wstring>{L"a.bmp", L"b.bmp"}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

// The shell leaves a file that another program holds open, and reports no
// cancel; its row stays, selected, while the rows of the files that went
// are gone, and one box names every selected file still there.
TEST_F(Deleting, ARowGoesOnlyWhenItsFileIsGoneAndWhatStaysIsNamed) {
    ListBitmaps({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
    // A share mode of 0 keeps everyone else from opening or deleting b.bmp until this handle is
    // closed.
    const HANDLE held = CreateFileA((pictures + "\\b.bmp").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Closes the handle also when an assertion ends the test early, and before the fixture is
    // destroyed.
    TScopeExit release([held] { CloseHandle(held); });
    SelectRows({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
    RecycleBinWatch bin(pictures);
    // Under Wine the shell asks once more, whether to delete for good what
    // it could not move to the bin; that fails as well.
    DialogAnswerer answer(IDYES, "", 4, 10000);
    Ask(Trigger::DeleteKey, answer);
    answer.Wait();
    // Which files stay besides b.bmp is left to the shell. The folder is read once, and the rows,
    // the selection and the names in the box must all agree with that reading. If b.bmp alone
    // stays, the bin must have gained three, as 3 + 1 makes the four selected.
    const std::vector<std::wstring> left = FileNames(pictures);
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.front(), L"b.bmp");
    std::vector<std::string> leftNames;
    for (const std::wstring& name : left)
        leftNames.push_back(WideToText(name));
    EXPECT_EQ(Captions(), leftNames);
    EXPECT_EQ(SelectedCaptions(), leftNames);
    EXPECT_EQ(bin.Gained().size() + left.size(), 4u);
    ASSERT_EQ(answer.Count(), 3);
    const std::string& box = answer.Texts().back();
    EXPECT_NE(box.find("削除されませんでした"), std::string::npos) << box;
    // The line break in front makes sure that each name starts a line of its own in the box.
    for (const std::string& name : leftNames)
        EXPECT_NE(box.find("\n" + name), std::string::npos) << box;
}

// A file gone since it was listed is not asked for: its row goes, the others
// go to the bin after the one question, and nothing is deleted for good.
TEST_F(Deleting, AFileAlreadyGoneIsLeftOutOfTheRequest) {
    ListBitmaps({"a.bmp", "b.bmp", "c.bmp"});
    SelectRows({"a.bmp", "b.bmp", "c.bmp"});
    // Deleted only after its row is selected, so the request starts from a selection that includes
    // a file no longer there.
    ASSERT_TRUE(DeleteFileA((pictures + "\\a.bmp").c_str()));
    RecycleBinWatch bin(pictures);
    DialogAnswerer answer(IDYES, "", 3, 5000);
    Ask(Trigger::DeleteKey, answer);
    answer.Wait();
    EXPECT_EQ(answer.Count(), 1) << "the shell's one question, and no other box";
    EXPECT_TRUE(FileNames(pictures).empty());
    EXPECT_EQ(bin.Gained(), (std::vector<std::wstring>{L"b.bmp", L"c.bmp"}));
    EXPECT_TRUE(Captions().empty());
}

namespace {
// Counts the searches for a row that the list view of this thread is sent.
class TRowSearches {
public:
    // WH_CALLWNDPROC sees messages that are sent, not posted ones, and the thread id limits the
    // hook to this thread. Of the two functions called Count, the parameter's type picks the
    // static one.
    explicit TRowSearches(HWND list) : hook_(SetWindowsHookExW(WH_CALLWNDPROC, Count, nullptr,
                                                                GetCurrentThreadId())) {
        list_ = list;
        count_ = 0;
    }
    TRowSearches(const TRowSearches&) = delete;
    TRowSearches& operator=(const TRowSearches&) = delete;
    ~TRowSearches() { UnhookWindowsHookEx(hook_); }
    int Count() const { return count_; }

private:
    // Runs for each message sent on the thread, so it filters by window and message and then
    // passes the call on, whether it counted or not.
    static LRESULT CALLBACK Count(int code, WPARAM wParam, LPARAM lParam) noexcept {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // A search can be sent in the ANSI or the wide form, and either one counts.
        if (code == HC_ACTION && message->hwnd == list_ &&
            (message->message == LVM_FINDITEMA || message->message == LVM_FINDITEMW))
            ++count_;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Static because a hook procedure gets no pointer to an object. Two counters alive at once
    // would therefore share one window and one count.
    static HWND list_;
    static int count_;
    HHOOK hook_;
};
HWND TRowSearches::list_ = nullptr;
int TRowSearches::count_ = 0;
} // namespace

// Every row removed is found where the list was read, not searched for: the
// rows after a removed one move, so they go from the last.
TEST_F(Deleting, ManyRowsGoWithoutSearchingTheListForThem) {
    std::vector<std::string> names;
    // Starting at 100 gives every number three digits, so the order by name is the order by
    // number: f100.bmp to f139.bmp.
    for (int i = 0; i < 40; ++i)
        names.push_back("f" + std::to_string(100 + i) + ".bmp");
    ListBitmaps(names);
    std::vector<std::string> chosen, kept;
    // Even indexes are deleted and odd ones kept: f100 goes, f101 stays, twenty of each. With
    // alternate rows, each removal shifts rows that must survive.
    for (size_t i = 0; i < names.size(); ++i)
        (i % 2 ? kept : chosen).push_back(names[i]);
    // Sorted by name so that the captions left can be compared with kept in order.
    window->mnuView_sort_nameClick(nullptr);
    SelectRows(chosen);
    // Hooked only after the rows are selected, so searches made while preparing the list do not
    // count.
    const TRowSearches searches(window->ListView1->Handle());
    DialogAnswerer answer(IDYES);
    Ask(Trigger::DeleteKey, answer);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(Captions(), kept);
    EXPECT_EQ(searches.Count(), 0);
}

// "한" has no Shift-JIS form ("?", a wildcard to the shell) and "é" a
// lookalike ("e"); the shell is given the exact names, so only the chosen
// files go.
TEST_F(Deleting, OnlyTheChosenFilesGoWhateverTheirNames) {
    // The other three names are what an inexact request would hit: "?.bmp" also matches z.bmp and
    // k.bmp, and "cafe.bmp" is a file of its own beside the accented one.
    for (const wchar_t* name : {L"\uD55C.bmp", L"z.bmp", L"k.bmp", L"caf\u00E9.bmp", L"cafe.bmp"})
        Bitmap(name, 8, 8, 0x0000FF);
    MakeWindow();
    ChooseEntry("");
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 5);
    SelectExact({L"\uD55C.bmp", L"caf\u00E9.bmp"});
    RecycleBinWatch bin(pictures);
    DialogAnswerer answer(IDYES);
    Ask(Trigger::DeleteKey, answer);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(FileNames(pictures), (std::vector<std::wstring>{L"cafe.bmp", L"k.bmp", L"z.bmp"}));
    EXPECT_EQ(bin.Gained(), (std::vector<std::wstring>{L"caf\u00E9.bmp", L"\uD55C.bmp"}));
    std::vector<std::wstring> rows;
    for (int i = 0; i < window->ListView1->ItemCount(); ++i)
        rows.push_back(window->ListView1->Items(i)->WideCaption());
    // The order of the rows is not the point here, so they are sorted before the comparison.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"cafe.bmp", L"k.bmp", L"z.bmp"}));
}

TEST_F(Deleting, FilesInADrivesRootAreNamedWithOneBackslash) {
    ListBitmaps({"a.bmp"});
    const std::string root = window->FolderTree1->Drive() + std::string(":\\");
    // The process id keeps runs at the same time from using one another's file in the shared root.
    const std::string name = "tessaline-delete-" + std::to_string(GetCurrentProcessId()) + ".bmp";
    if (!CopyFileA((pictures + "\\a.bmp").c_str(), (root + name).c_str(), FALSE))
        GTEST_SKIP() << "the drive's root cannot be written: " << root;
    // Covers the ways out before the deletion succeeds; afterwards there is nothing left for it to
    // delete.
    TScopeExit remove([&] { DeleteFileA((root + name).c_str()); });
    // The first node is the drive's root. It is selected after the copy is made, so the listing
    // can include the new file.
    window->FolderTree1->SetSelected(window->FolderTree1->GetFirstNode());
    SelectRows({name});
    std::vector<std::wstring> paths;
    window->GetSelectedPaths(paths);
    // The root already ends in a backslash, so joining with another would give "C:\\" before the
    // name and fail the comparison. Widening character by character works because the path is
    // plain ASCII.
    const std::string path = root + name;
    EXPECT_EQ(ShellPathList(paths),
              std::wstring(path.begin(), path.end()) + std::wstring(2, L'\0'));

    RecycleBinWatch bin(root);
    DialogAnswerer answer(IDYES);
    Ask(Trigger::DeleteKey, answer);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(GetFileAttributesA((root + name).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(bin.Gained(), std::vector<std::wstring>{std::wstring(name.begin(), name.end())});
    const std::vector<std::string> rows = Captions();
    EXPECT_EQ(std::find(rows.begin(), rows.end(), name), rows.end());
}

// The first path has 10 characters and the second 12, so the list has 10 + 1 + 12 + 1 + 1 = 25.
// The second path starts at index 11, and the two closing NULs stand at 23 and 24.
TEST(ShellPathList, EndsEveryPathWithANulAndTheListWithOneMore) {
    const std::wstring list = ShellPathList({L"C:\\abc.bmp", L"C:\\abcde.bmp"});
    EXPECT_EQ(list.size(), 10u + 1 + 12 + 1 + 1) << "characters";
    // The length is given because a string built from the literal alone would stop at the first
    // NUL.
    EXPECT_EQ(list, std::wstring(L"C:\\abc.bmp\0C:\\abcde.bmp\0\0", 25));
    EXPECT_EQ(list.substr(23), std::wstring(2, L'\0'));
}

namespace {
const std::string ProgramKey = "Software\\Zelk\\Tessaline";

struct CleanUpAnswer {
    const char* name;
    int button;
    bool deletes;
};

// GoogleTest finds this by its name and the argument's type, and prints the case's name where it
// would otherwise show raw bytes.
void PrintTo(const CleanUpAnswer& answer, std::ostream* out) {
    *out << answer.name;
}

struct RegistryCleanUp : testing::TestWithParam<CleanUpAnswer> {
    // Members are destroyed from the last to the first, so the window goes before the temporary
    // folder that its store uses and before the saved key. temp must also come before cache, which
    // is built from it.
    SavedRegistryKey saved;
    TempFolder temp;
    // The thumbnails kept on disk, as in the user's local application data.
    std::wstring cache = temp.PathOf(L"Zelk\\Tessaline");
    std::unique_ptr<TMainWindow> window;

    RegistryCleanUp() {
        // The tool is written before the window is made, because the tests expect it in the popup
        // menu. The key beside the program's own shows whether the command removes too much.
        SetRegistryDword(ProgramKey + "\\Tools", "Count", 1);
        SetRegistryText(ProgramKey + "\\Tools\\0", "Exe_file", "\"C:\\bin\\tool.exe\"");
        SetRegistryText(ProgramKey + "\\Tools\\0", "Name", "ツール");
        SetRegistryText("Software\\Zelk\\Another", "Kept", "yes");
        window = std::make_unique<TMainWindow>(nullptr);
        window->ThumbnailStore.SetFolder(cache);
        // Each row is rounded up to a multiple of four bytes: 96 * 3 = 288 is one already, so the
        // buffer has 288 * 96 = 27648 bytes.
        const std::vector<unsigned char> rows((96 * 3 + 3) / 4 * 4 * 96);
        window->ThumbnailStore.Store({L"C:\\a.png", 1, 2, "*.png", "a.spi"}, 96, 96, rows.data(),
                                     {true, 20, 10, {}});
        // The tests look for the database file itself, so the store is flushed before they start.
        window->ThumbnailStore.Flush();
        window->Show();
    }

    bool CacheThere() const {
        return GetFileAttributesW((cache + L"\\Thumbnails.db").c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // Answers the confirmation with the button, and checks how it looked.
    void CleanUp(int button) {
        DialogAnswerer answer(button, "レジストリ情報の削除");
        window->mnuFile_del_regClick(nullptr);
        ASSERT_TRUE(answer.Wait());
        EXPECT_EQ(answer.Text(), "レジストリ情報を削除します。\n"
                                 "この処理はソフトをアンインストールするときのみ行って下さい。");
        EXPECT_EQ(answer.Buttons(), (std::vector<int>{IDOK, IDCANCEL}));
        EXPECT_EQ(answer.DefaultButton(), IDOK);
        EXPECT_FALSE(answer.HasIcon());
    }

    std::vector<std::string> PopupCaptions() {
        std::vector<std::string> captions;
        for (int i = 0; i < window->PopupMenu1->Items()->Count(); ++i)
            captions.push_back(window->PopupMenu1->Items()->Items(i)->Caption());
        return captions;
    }
};
} // namespace

TEST_P(RegistryCleanUp, RemovesTheProgramsKeyOnlyOnOk) {
    const RegistryTree before = ReadRegistryTree("Software\\Zelk");
    const std::vector<std::string> popup = PopupCaptions();
    ASSERT_EQ(popup.back(), "ツール");
    const CleanUpAnswer& answer = GetParam();
    // A fatal failure inside CleanUp returns only from that helper; the macro ends this test as
    // well, so the checks below are not reached.
    ASSERT_NO_FATAL_FAILURE(CleanUp(answer.button));
    if (answer.deletes) {
        EXPECT_FALSE(RegistryKeyExists(ProgramKey));
        EXPECT_EQ(ReadRegistryText("Software\\Zelk\\Another", "Kept"), "yes");
        // On disk the parent of the cache folder has to go too, while in the registry the key of
        // the same name stays for its other subkey.
        EXPECT_EQ(GetFileAttributesW(temp.PathOf(L"Zelk").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the thumbnails' file and folders are gone";
    } else {
        EXPECT_EQ(ReadRegistryTree("Software\\Zelk"), before);
        EXPECT_TRUE(CacheThere());
    }
    EXPECT_EQ(PopupCaptions(), popup) << "the tools stay in the popup menu";
}

// The last argument takes each test's name from the case, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, RegistryCleanUp,
    testing::Values(CleanUpAnswer{"Ok", IDOK, true}, CleanUpAnswer{"Cancel", IDCANCEL, false},
                    CleanUpAnswer{"CloseBox", DialogAnswerer::CloseBox, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The key is deleted after the fixture wrote it and the window was made, so the command meets a
// registry without it and must still leave the parent key behind.
TEST_F(RegistryCleanUp, OkLeavesTheMakersKeyAlsoWhenItWasMissing) {
    DeleteRegistryKey("Software\\Zelk");
    ASSERT_NO_FATAL_FAILURE(CleanUp(IDOK));
    EXPECT_TRUE(RegistryKeyExists("Software\\Zelk"));
    EXPECT_FALSE(RegistryKeyExists(ProgramKey));
}
