/*
 * Tests forms as real windows: what is set on a TTestForm is compared with what Windows reports
 * for its handle, and what Windows does to the window with the events the form raises. Messages
 * that a test posts are handled only once PumpFor or ShowModal runs the message loop, so results
 * are read after that. FreeWatch, on a component's free notification, tells whether it is gone,
 * which spares the tests touching a freed pointer. Tests that expect an error message set up a
 * DialogAnswerer before they cause the error.
 */
#include "classes/HandleException.h"
#include "controls/HintWindow.h"
#include "DialogAnswerer.h"
#include "extctrls/Panel.h"
#include "forms/Application.h"
#include "MessagePump.h"
#include "sysutils/Exceptions.h"
#include "TestForm.h"
#include "WindowBounds.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// Tells whether a component it watches has been freed.
class FreeWatch : public TComponent {
public:
    // The watch has no owner, so no other component frees it; it must outlive the watched one to
    // hear of its end.
    explicit FreeWatch(TComponent* watched) : TComponent(nullptr) {
        watched->FreeNotification(this);
    }
    bool freed = false;

protected:
    void Notification(TComponent*) override { freed = true; }
};
} // namespace

TEST(Form, WindowTakesCaptionSizeAndCentredPlace) {
    // The bounds ask for the corner at 0, 0, so a centred window shows that the position had the
    // last word: on a screen 1920 wide, left is (1920 - 640) / 2 = 640.
    TTestForm form([](TTestForm& f) {
        f.SetCaption("表示(&V) テスト");
        f.SetBounds(0, 0, 640, 480);
        f.SetPosition(TPosition::ScreenCenter);
    });
    form.Show();
    RECT r;
    GetWindowRect(form.Handle(), &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 640) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 480) / 2);
    EXPECT_EQ(WindowText(form.Handle()), "表示(&V) テスト");
    char className[64];
    GetClassNameA(form.Handle(), className, sizeof className);
    EXPECT_STREQ(className, "TTestForm");
}

TEST(Form, ShowAndResizeRaiseTheirEvents) {
    TTestForm form;
    int shown = 0, resized = 0;
    form.OnShow = [&](TObject*) { ++shown; };
    form.OnResize = [&](const TObject* sender) {
        EXPECT_EQ(sender, &form);
        ++resized;
    };
    form.Show();
    EXPECT_EQ(shown, 1);
    // Showing the form may already have raised OnResize, so the count starts afresh for the one
    // change of bounds.
    resized = 0;
    form.SetBounds(50, 50, 500, 350);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(form.Width(), 500);
}

TEST(Form, CloseDoesWhatOnCloseChooses) {
    const struct Case {
        TCloseAction action;
        bool visibleAfter;
        bool freedAfter;
    } cases[] = {
        {TCloseAction::None, true, false},
        {TCloseAction::Hide, false, false},
        {TCloseAction::Free, false, true},
    };
    for (const Case& c : cases) {
        // Made with new because the Free case has the form freed by its own close; in the other
        // two cases the test deletes it, after asking the watch.
        auto* form = new TTestForm;
        FreeWatch watch(form);
        form->OnClose = [&](TObject*, TCloseAction& action) { action = c.action; };
        form->Show();
        PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
        PumpFor(100);
        EXPECT_EQ(watch.freed, c.freedAfter);
        if (!watch.freed) {
            EXPECT_EQ(IsWindowVisible(form->Handle()) != 0, c.visibleAfter);
            delete form;
        }
    }
}

TEST(Form, AnIdleJobRunsOnceAfterThePaintingThatWaitedAndNotAfterTheFormIsGone) {
    TTestForm form;
    form.Show();
    // Leaves painting pending when the job is queued. GetUpdateRect gives 0 once nothing waits to
    // be painted, so a single true means one run, after the painting.
    InvalidateRect(form.Handle(), nullptr, TRUE);
    std::vector<bool> paintedBefore;
    form.WhenIdle(
        [&] { paintedBefore.push_back(!GetUpdateRect(form.Handle(), nullptr, FALSE)); });
    PumpFor(100);
    EXPECT_EQ(paintedBefore, std::vector<bool>{true});

    int ran = 0;
    {
        // Destroyed with its job still queued, before the loop runs again; a job run then would
        // count in ran.
        TTestForm gone;
        gone.Show();
        gone.WhenIdle([&] { ++ran; });
    }
    PumpFor(100);
    EXPECT_EQ(ran, 0);
}

TEST(Form, ShowModalRunsUntilAResultAndDisablesOtherWindows) {
    TTestForm owner;
    owner.Show();
    TTestForm dialog;
    bool ownerEnabledMeanwhile = true;
    // ShowModal does not return before the dialog has a result, so the close is posted from OnShow
    // for the modal loop to find.
    dialog.OnShow = [&](TObject*) { PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0); };
    dialog.OnClose = [&](TObject*, TCloseAction&) {
        ownerEnabledMeanwhile = IsWindowEnabled(owner.Handle());
    };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(IsWindowVisible(dialog.Handle()));
}

TEST(Form, AnErrorInTheCloseOfAModalFormGivesTheOtherWindowsBack) {
    TTestForm owner;
    owner.Show();
    TTestForm dialog;
    dialog.OnShow = [&](TObject*) { PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0); };
    // The error leaves ShowModal halfway through, so the windows it disabled have to be enabled on
    // that way out too.
    dialog.OnClose = [](TObject*, TCloseAction&) { throw Exception("閉じられません"); };
    EXPECT_THROW(dialog.ShowModal(), Exception);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
}

TEST(Form, ErrorInAHandlerIsShownAndTheProgramGoesOn) {
    TTestForm form;
    form.Show();
    int calls = 0;
    form.OnResize = [&](TObject*) {
        ++calls;
        throw Exception("読めません");
    };
    DialogAnswerer answer(IDOK);
    // SetWindowPos goes round the form's own methods, so the resize reaches it as a window message
    // and the handler throws inside the window procedure.
    SetWindowPos(form.Handle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(answer.Caption(), Application->Title());
    EXPECT_EQ(answer.Text(), "読めません");
    form.OnResize = nullptr;
    form.SetBounds(0, 0, 310, 210);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(form.Width(), 310);
}

TEST(Form, ErrorOfAnyKindInAHandlerIsShownAndDoesNotCrossTheWindowProcedure) {
    TTestForm form;
    form.Show();
    form.OnResize = [](TObject*) { throw 42; };
    DialogAnswerer answer(IDOK);
    SetWindowPos(form.Handle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(answer.Caption(), Application->Title());
    EXPECT_FALSE(answer.Text().empty());
    form.OnResize = nullptr;
}

namespace {
// Notes, as its window goes, whether the hint window it unregisters from is alive.
struct THintedControl : TControl {
    THintedControl(TComponent* owner, bool& hintWindowAlive)
        : TControl(owner), hintWindowAlive_(hintWindowAlive) {}
    ~THintedControl() override {
        hintWindowAlive_ = TControl::HintWindow && IsWindow(TControl::HintWindow->Handle());
    }
    bool& hintWindowAlive_;
};
} // namespace

TEST(Form, ApplicationFreesItsFormsWhileTheirHintWindowIsThere) {
    // Both are globals that the inner TApplication may change, so they are kept and put back for
    // the tests that follow.
    THintWindow* const processHints = TControl::HintWindow;
    const auto processHandler = ApplicationHandleException;
    // Lives outside the block, since the control writes to it while the block's end frees
    // application, form and control.
    bool alive = false;
    {
        TApplication application;
        TForm* form = nullptr;
        application.CreateForm(form);
        auto* control = new THintedControl(form, alive);
        control->SetHint("hint");
        control->SetShowHint(true);
        control->SetParent(form);
        form->Show();
    }
    TControl::HintWindow = processHints;
    ApplicationHandleException = processHandler;
    EXPECT_TRUE(alive);
}

TEST(Form, FreeingAFormFreesItsControlsAndWindows) {
    auto* form = new TTestForm;
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    FreeWatch watch(panel);
    form->Show();
    HWND panelWindow = panel->Handle();
    delete form;
    EXPECT_TRUE(watch.freed);
    EXPECT_FALSE(IsWindow(panelWindow));
}

TEST(Form, BoundsAreWhereTheSystemKeepsTheWindow) {
    TTestForm form;
    form.Show();
    // Smaller than any window with a caption may be: the system keeps the
    // smallest it allows, the second time without a word.
    for (int attempt = 0; attempt < 2; ++attempt) {
        form.SetBounds(100, 100, 20, 10);
        RECT r;
        GetWindowRect(form.Handle(), &r);
        EXPECT_EQ(form.Width(), r.right - r.left) << attempt;
        EXPECT_EQ(form.Height(), r.bottom - r.top) << attempt;
        EXPECT_GT(form.Width(), 20);
    }
}

TEST(Form, AutoScrollShowsBarsWhileUnalignedControlsReachBeyondTheClientArea) {
    TTestForm form([](TTestForm& f) { f.SetAutoScroll(true); });
    auto* fill = new TPanel(&form);
    fill->SetAlign(TAlign::Client);
    fill->SetParent(&form);
    form.Show();
    auto style = [&] {
        return GetWindowLongA(form.Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL);
    };
    EXPECT_EQ(style(), 0) << "aligned controls always fit";

    auto* wide = new TPanel(&form);
    wide->SetBounds(0, 0, form.ClientWidth() + 50, 40);
    wide->SetParent(&form);
    EXPECT_EQ(style(), WS_HSCROLL);
    EXPECT_EQ(form.HorzScrollBar().Range(), wide->Width());
    form.HorzScrollBar().SetPosition(30);
    EXPECT_EQ(wide->Left(), -30);
    EXPECT_EQ(BoundsInParent(*wide).Left, -30);
    // The range is the client width plus 50, so 50 is the last position; 500 is cut to it.
    form.HorzScrollBar().SetPosition(500);
    EXPECT_EQ(form.HorzScrollBar().Position(), 50) << "no further than the end";

    wide->SetHeight(form.ClientHeight() + 80);
    EXPECT_EQ(style(), WS_HSCROLL | WS_VSCROLL);
    // Enlarging the client area by what the bars take shows everything again.
    form.SetClientWidth(wide->Width());
    form.SetClientHeight(wide->Height());
    // With the height now enough, the vertical bar goes and gives its width back to the client
    // area, so the width is set again.
    form.SetClientWidth(wide->Width());
    EXPECT_EQ(style(), 0);
    EXPECT_EQ(form.ClientWidth(), wide->Width());
    EXPECT_EQ(form.ClientHeight(), wide->Height());
    // Back at 0, 0: with nothing left to scroll, the offset of 50 is undone.
    EXPECT_EQ(BoundsInParent(*wide), (TRect{0, 0, wide->Width(), wide->Height()}));
}
