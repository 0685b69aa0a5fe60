/*
 * Runs top-level windows: their creation and placement, menu, closing, modal loop, automatic
 * scroll bars and idle jobs. WndProc receives the window's messages and passes them to the methods
 * here or on to TControl. Closing goes through CloseAction, which asks OnClose: Close calls it
 * directly for a form that is not modal, while the loop in ShowModal calls it once a modal result
 * is set. A form that is to be freed is deleted by a posted message, after the code that asked for
 * it has returned.
 */
#include "forms/Form.h"
#include "classes/HandleException.h"
#include "classes/ScopeExit.h"
#include "forms/Application.h"
#include "menus/MainMenu.h"
#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Asks for the deferred deletion of a form whose OnClose chose to free it.
const UINT WM_RELEASE = WM_APP + 0x100;
const UINT_PTR IdleTimer = 0x1D1E;

// Carries the windows found, and an exception thrown while collecting them, out of
// EnumThreadWindows, since an exception must not pass through the system's code.
struct TEnabledWindows {
    std::vector<HWND> windows;
    TCallbackErrors errors;
};

BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM found) noexcept {
    auto& enabled = *reinterpret_cast<TEnabledWindows*>(found);
    return enabled.errors.Run(
        [&] {
            // Windows that are disabled already are left out, so ShowModal does not enable them at
            // its end. With nested modal forms, what the outer one disabled stays disabled when
            // the inner one closes.
            if (IsWindowVisible(window) && IsWindowEnabled(window))
                enabled.windows.push_back(window);
            return TRUE;
        },
        FALSE);
}
} // namespace

TForm::TForm(TComponent* owner) : TControl(owner) {
    // The window must not go on showing a menu whose component has been freed before the form.
    menu_.OnFreed = [this] {
        if (HandleAllocated())
            ::SetMenu(Handle(), nullptr);
    };
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
    Destroying();
    // Destroying a window destroys the menu still attached to it, so the menu is taken off first.
    if (HandleAllocated())
        ::SetMenu(Handle(), nullptr);
    // Done while the object is still a TForm, so that messages sent during the destruction can
    // still reach this class's WndProc.
    DestroyHandle();
}

void TForm::LoadForm(const std::function<void()>& describe) {
    BeginLoading();
    describe();
    EndLoading();
}

bool TForm::IsShortCut(TShortCut shortCut) {
    // A disabled form, such as one behind a modal form, does not run its menu's shortcuts.
    return menu_ && IsWindowEnabled(Handle()) && menu_->IsShortCut(shortCut);
}

void TForm::SetMenu(TMainMenu* menu) {
    menu_.Set(menu);
    if (menu_) {
        // Without a window the reference is enough: CreateParams and CreateWnd attach the menu
        // later.
        if (HandleAllocated()) {
            ::SetMenu(Handle(), menu_->Handle());
            menu_->SetWindow(Handle());
        }
    }
}

// Finds the outer size by letting the system grow a client rectangle placed at 0, 0. With a frame
// of 8 and a caption that makes the top 31, 300 by 200 becomes -8, -31, 308, 208, which is 316 by
// 239 outside.
void TForm::SetClientSize(int width, int height) {
    RECT outer{0, 0, width, height};
    if (HandleAllocated()) {
        AdjustWindowRectEx(&outer, GetWindowLongW(Handle(), GWL_STYLE),
                           GetMenu(Handle()) != nullptr, GetWindowLongW(Handle(), GWL_EXSTYLE));
    } else {
        // Before the window exists its styles are worked out as for its creation, so a border
        // style set after this call is not counted in the size.
        TCreateParams params;
        CreateParams(params);
        AdjustWindowRectEx(&outer, params.Style, menu_ != nullptr, params.ExStyle);
    }
    SetBounds(Left(), Top(), outer.right - outer.left, outer.bottom - outer.top);
}

void TForm::SetCaption(const std::wstring& caption) {
    SetWindowTextW(Handle(), caption.c_str());
}

void TForm::SetAutoScroll(bool autoScroll) {
    autoScroll_ = autoScroll;
    if (autoScroll_) {
        UpdateScrollBars();
    } else {
        // A range of 0 clamps the position to 0, which brings scrolled controls back to their
        // places.
        horzScrollBar_.Update(0, 0);
        vertScrollBar_.Update(0, 0);
    }
}

void TForm::AlignControls() {
    TControl::AlignControls();
    UpdateScrollBars();
}

void TForm::UpdateScrollBars() {
    if (!autoScroll_ || !HandleAllocated() || updatingScrollBars_)
        return;
    // Showing or hiding a bar resizes the client area, which can align the controls and lead back
    // here. The flag stops that inner call, and the scope exit clears it after an exception too.
    updatingScrollBars_ = true;
    const TScopeExit done([this] { updatingScrollBars_ = false; });
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
    // The client area without the bars, and the bars its content needs there;
    // a bar along one side narrows the other.
    const TRect client = ClientRect();
    const int width = client.Width() + (vertScrollBar_.IsScrollBarVisible() ? barWidth : 0);
    const int height = client.Height() + (horzScrollBar_.IsScrollBarVisible() ? barHeight : 0);
    const TPoint extent = ContentExtent();
    bool horizontal = extent.X > width, vertical = extent.Y > height;
    // Take 300 by 200 without bars, bars 17 thick and content of 290 by 400. The height needs a
    // vertical bar, which leaves 283 of the width, so the 290 now need a horizontal bar as well.
    if (vertical && !horizontal)
        horizontal = extent.X > width - barWidth;
    if (horizontal && !vertical)
        vertical = extent.Y > height - barHeight;
    horzScrollBar_.Update(extent.X, width - (vertical ? barWidth : 0));
    vertScrollBar_.Update(extent.Y, height - (horizontal ? barHeight : 0));
}

// Where the unaligned controls end, counted from the content's origin.
TPoint TForm::ContentExtent() const {
    TPoint extent;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        // An aligned control takes its size from the client area, so it says nothing about how
        // much room the content needs.
        if (!control->Visible() || control->Align() != TAlign::None)
            continue;
        // Scrolling has moved the controls themselves, so the position is added back. With 100
        // scrolled off, a control now at -40 and 90 wide ends at 150.
        extent.X =
            std::max(extent.X, control->Left() + control->Width() + horzScrollBar_.Position());
        extent.Y =
            std::max(extent.Y, control->Top() + control->Height() + vertScrollBar_.Position());
    }
    return extent;
}

// The wheel scrolls the vertical bar, or the horizontal one with Shift or
// when only that one shows.
bool TForm::MouseWheel(const TMessage& message) {
    // The handler comes before the form's own scrolling and prevents it by setting handled.
    if (OnMouseWheel) {
        bool handled = false;
        // The coordinates are signed, because a monitor to the left of or above the primary one
        // has negative ones.
        const TPoint position{static_cast<short>(LOWORD(message.LParam)),
                              static_cast<short>(HIWORD(message.LParam))};
        OnMouseWheel(this, MouseShiftState(GET_KEYSTATE_WPARAM(message.WParam)),
                     GET_WHEEL_DELTA_WPARAM(message.WParam), position, handled);
        if (handled)
            return true;
    }
    if (!autoScroll_)
        return false;
    const bool vertical =
        vertScrollBar_.IsScrollBarVisible() && !(GET_KEYSTATE_WPARAM(message.WParam) & MK_SHIFT);
    TControlScrollBar& bar = vertical ? vertScrollBar_ : horzScrollBar_;
    // False lets WndProc offer the message to TControl instead.
    if (!bar.IsScrollBarVisible())
        return false;
    // Stays in force if the system's setting cannot be read.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int notches = GET_WHEEL_DELTA_WPARAM(message.WParam);
    // One notch away from the user is 120, so with 3 lines the form scrolls 120 * 3 * 16 / 120 =
    // 48 pixels up. Dividing last keeps the parts of a notch that fine wheels send: 30 gives 12
    // pixels.
    bar.SetPosition(bar.Position() -
                    notches * static_cast<int>(lines) * TControlScrollBar::Increment / WHEEL_DELTA);
    return true;
}

void TForm::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    // A form is not a child window, and it is created hidden even if TControl asks for a visible
    // one; SetVisible decides when it appears.
    params.Style &= ~(WS_CHILD | WS_VISIBLE);
    if (borderStyle_ == TFormBorderStyle::Sizeable) {
        params.Style |= WS_OVERLAPPEDWINDOW;
    } else {
        params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        params.ExStyle |= WS_EX_DLGMODALFRAME;
    }
    params.Menu = menu_ ? menu_->Handle() : nullptr;
    // Every form but the main one stays above the main window.
    TForm* main = Application->MainForm();
    if (main && main != this && main->HandleAllocated())
        params.WndParent = main->Handle();
    switch (position_) {
    case TPosition::ScreenCenter:
        // Centred on the primary screen: with 1920 pixels across, a form 320 wide starts at 800.
        params.X = (GetSystemMetrics(SM_CXSCREEN) - params.Width) / 2;
        params.Y = (GetSystemMetrics(SM_CYSCREEN) - params.Height) / 2;
        break;
    case TPosition::Default:
        params.X = params.Y = CW_USEDEFAULT;
        break;
    case TPosition::Designed:
        break;
    }
}

void TForm::CreateWnd() {
    TControl::CreateWnd();
    // The place the system chose can be read only now that the window exists.
    if (position_ == TPosition::Default)
        Cascade();
    if (menu_)
        menu_->SetWindow(Handle());
}

namespace {
struct TPlaceTaken {
    HWND self;
    POINT place;
    bool taken = false;
};

BOOL CALLBACK FindFormAt(HWND window, LPARAM search) noexcept {
    auto& found = *reinterpret_cast<TPlaceTaken*>(search);
    RECT bounds;
    // Hidden forms and windows that are not forms do not count as being in the way.
    if (window != found.self && IsWindowVisible(window) && GetWindowRect(window, &bounds) &&
        bounds.left == found.place.x && bounds.top == found.place.y &&
        dynamic_cast<TForm*>(TControl::FromHandle(window)))
        found.taken = true;
    // FALSE ends the enumeration at the first form found there.
    return !found.taken;
}

bool PlaceTaken(HWND self, POINT place) {
    TPlaceTaken search{self, place};
    EnumThreadWindows(GetCurrentThreadId(), FindFormAt, reinterpret_cast<LPARAM>(&search));
    return search.taken;
}
} // namespace

// Windows cascades the windows it places; Wine puts them all at one place.
// The object learns where the system put its window either way.
void TForm::Cascade() {
    RECT placed{};
    GetWindowRect(Handle(), &placed);
    RECT workArea{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
    POINT place{placed.left, placed.top};
    // Going back to the corner can lead round the same places again, so the tries are limited.
    // After 64 the last place reached is used, even if another form is there.
    for (int tries = 0; tries < 64 && PlaceTaken(Handle(), place); ++tries) {
        place.x += step;
        place.y += step;
        // Back to the corner when the window would reach off the work area.
        if (place.x + Width() > workArea.right || place.y + Height() > workArea.bottom)
            place = POINT{workArea.left, workArea.top};
    }
    SetBounds(place.x, place.y, Width(), Height());
}

void TForm::Show() {
    SetVisible(true);
    SetForegroundWindow(Handle());
}

int TForm::ShowModal() {
    TEnabledWindows enabled;
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow,
                      reinterpret_cast<LPARAM>(&enabled));
    // Raised before a window is disabled, so a failure here leaves the program's windows as they
    // were.
    enabled.errors.RaiseIfAny();
    const std::vector<HWND>& disabled = enabled.windows;
    // Noted before Show makes this form the active window.
    HWND previous = GetActiveWindow();
    for (HWND window : disabled)
        EnableWindow(window, FALSE);
    // The other windows come back on every way out, an error in OnClose included.
    const TScopeExit restore([&] {
        // The windows are enabled before the previous one is activated, so that it can take input
        // at once. IsWindow passes over those destroyed while the form was open.
        modal_ = false;
        for (HWND window : disabled)
            if (IsWindow(window))
                EnableWindow(window, TRUE);
        if (previous && IsWindow(previous))
            SetActiveWindow(previous);
    });
    modal_ = true;
    modalResult_ = mrNone;
    Show();
    while (modalResult_ == mrNone) {
        Application->HandleMessage();
        // The end of the program counts as a cancelled form.
        if (Application->Terminated())
            modalResult_ = mrCancel;
        // A modal result is a request until OnClose has agreed. If it answers None, the result is
        // cleared and the loop goes on with the form still open.
        if (modalResult_ != mrNone && CloseAction() == TCloseAction::None)
            modalResult_ = mrNone;
    }
    return modalResult_;
}

void TForm::WhenIdle(std::function<void()> job) {
    idleJobs_.push_back(std::move(job));
    // Setting a timer with the same number again replaces it, so several waiting jobs share one
    // timer.
    SetTimer(Handle(), IdleTimer, 0, nullptr);
}

void TForm::Close() {
    if (modal_) {
        // The modal loop asks OnClose once it sees the result.
        if (modalResult_ == mrNone)
            modalResult_ = mrCancel;
        return;
    }
    // CloseAction stands first in the test, so that OnClose is asked for other forms as well and
    // not just for the main one.
    if (CloseAction() != TCloseAction::None && this == Application->MainForm())
        Application->Terminate();
}

// Asks OnClose what to do and does it: hide, free later, or nothing.
TCloseAction TForm::CloseAction() {
    // Without a handler, or if the handler leaves it alone, the form is hidden and not freed.
    TCloseAction action = TCloseAction::Hide;
    if (OnClose)
        OnClose(this, action);
    // The main form is neither hidden nor freed here; its closing ends the program through Close.
    if (this == Application->MainForm())
        return action;
    if (action == TCloseAction::Hide)
        Hide();
    else if (action == TCloseAction::Free)
        Release();
    return action;
}

void TForm::RestoreFocus() {
    HWND focus = lastFocus_;
    // The remembered handle may belong to a window that is gone, hidden, disabled or no longer
    // inside this form. Then the first tab stop gets the focus, and failing that the form itself.
    if (!focus || !IsWindow(focus) || !IsChild(Handle(), focus) || !IsWindowVisible(focus) ||
        !IsWindowEnabled(focus))
        focus = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    ::SetFocus(focus ? focus : Handle());
}

void TForm::Release() {
    Hide();
    // Posted, not done at once, because callers still use the object: ShowModal reads modalResult_
    // after OnClose has chosen Free.
    PostMessageW(Handle(), WM_RELEASE, 0, 0);
}

bool TForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        return true;
    case WM_COMMAND:
        // A menu item sends 0 in the high word and no window handle. A control's notification
        // carries its handle and goes to TControl.
        if (HIWORD(message.WParam) == 0 && message.LParam == 0 && menu_)
            return menu_->DispatchCommand(LOWORD(message.WParam));
        return TControl::WndProc(message);
    case WM_ACTIVATE:
        if (HIWORD(message.WParam))
            return false; // minimised
        // The default handling would give the focus to the form's own window, so the message is
        // reported as handled.
        if (LOWORD(message.WParam) != WA_INACTIVE) {
            RestoreFocus();
            return true;
        }
        if (HWND focus = GetFocus(); focus && IsChild(Handle(), focus))
            lastFocus_ = focus;
        return false;
    case WM_SHOWWINDOW:
        if (message.WParam && OnShow)
            OnShow(this);
        return false;
    case WM_DESTROY:
        // The menu belongs to its component, not to the window.
        ::SetMenu(Handle(), nullptr);
        return false;
    case WM_RELEASE:
        // The object no longer exists after this, so the case returns without touching a member.
        delete this;
        return true;
    case WM_TIMER: {
        if (message.WParam != IdleTimer)
            return TControl::WndProc(message);
        // The timer would go on firing. It is stopped before the jobs run, so that a job calling
        // WhenIdle can start it anew.
        KillTimer(Handle(), IdleTimer);
        // The list is emptied before the first job runs. A job that adds another puts it in the
        // new list for the next timer message and does not disturb this loop.
        for (const std::function<void()>& job : std::exchange(idleJobs_, {}))
            job();
        return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The form's own bars; a scroll bar control's messages carry its window.
        if (!autoScroll_ || message.LParam != 0)
            return TControl::WndProc(message);
        (message.Msg == WM_HSCROLL ? horzScrollBar_ : vertScrollBar_)
            .ScrollMessage(LOWORD(message.WParam));
        return true;
    case WM_MOUSEWHEEL:
        return MouseWheel(message) || TControl::WndProc(message);
    default:
        return TControl::WndProc(message);
    }
}
