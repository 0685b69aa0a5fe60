/*
 * Holds the single application object and its message loop. Run shows the main form and takes
 * messages until terminated_ is set; ProcessMessage offers each one to the Tab, dialog key and
 * shortcut handlers before normal dispatch. ProcessMessages handles what is waiting and returns,
 * so long work can call it from inside a handler. Message boxes and uncaught exceptions also end
 * up here, shown over the active window.
 */
#include "forms/Application.h"
#include "classes/HandleException.h"
#include "forms/Form.h"
#include "sysutils/SysUtils.h"
#include <commctrl.h>
#include <objbase.h>

namespace {
TApplication& TheApplication() {
    // Built on first use, which the pointer below brings about during static initialization.
    static TApplication application;
    return application;
}
} // namespace

TApplication* const Application = &TheApplication();

TApplication::TApplication() : TComponent(nullptr) {
    TControl::HintWindow = &hints_;
    // Lets code that knows only the hook report errors here; the destructor clears it, since the
    // object it reaches is going away.
    ApplicationHandleException = [](std::exception_ptr error) {
        Application->ShowException(error);
    };
}

TApplication::~TApplication() {
    Destroying();
    // The forms go while the hint window they name is still there.
    DestroyComponents();
    TControl::HintWindow = nullptr;
    ApplicationHandleException = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The shell's objects want a single-threaded apartment on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void TApplication::Run() {
    if (mainForm_) {
        mainForm_->Show();
    }
    while (!terminated_)
        HandleMessage();
}

void TApplication::ProcessMessages() {
    MSG message;
    // Stops at the quit message, which has then set terminated_, so the outer loop in Run ends as
    // well.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (!ProcessMessage(message))
            break;
}

void TApplication::HandleMessage() {
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // 0 is the quit message and -1 a failure; after a failure the message holds nothing to
    // dispatch.
    if (got == 0 || got == -1) {
        terminated_ = true;
        return;
    }
    ProcessMessage(message);
}

bool TApplication::ProcessMessage(MSG& message) {
    // PeekMessageW delivers WM_QUIT like any other message, so it is caught here for
    // ProcessMessages.
    if (message.message == WM_QUIT) {
        terminated_ = true;
        return false;
    }
    // The first handler to take a key ends the chain. A taken key is not translated, so no WM_CHAR
    // follows it.
    if (!HandleTabKey(message) && !HandleDialogKey(message) && !HandleShortCut(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

// Tab and Shift+Tab move the focus between the controls of a form.
bool TApplication::HandleTabKey(const MSG& message) {
    // A negative key state means the key is down; Ctrl+Tab is left to the control.
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || GetKeyState(VK_CONTROL) < 0)
        return false;
    // The focused control is asked first, so an editor that accepts tabs keeps them.
    if (SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                     reinterpret_cast<LPARAM>(&message)) &
        (DLGC_WANTTAB | DLGC_WANTALLKEYS))
        return false;
    HWND form = GetAncestor(message.hwnd, GA_ROOT);
    HWND next = GetNextDlgTabItem(form, message.hwnd, GetKeyState(VK_SHIFT) < 0);
    // With no other tab stop the key goes on to the control as usual.
    if (!next || next == message.hwnd)
        return false;
    SetFocus(next);
    return true;
}

// Enter and Esc go to the form's default and cancel buttons, unless the
// control with the focus takes them itself.
bool TApplication::HandleDialogKey(const MSG& message) {
    // With Shift, Ctrl or the like held down, Enter and Esc are not treated as dialog keys.
    if (message.message != WM_KEYDOWN ||
        (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) ||
        TControl::KeyboardShiftState() != 0)
        return false;
    if (SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                     reinterpret_cast<LPARAM>(&message)) &
        (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return false;
    TControl* form = TControl::FromHandle(GetAncestor(message.hwnd, GA_ROOT));
    // A disabled form, such as one behind a modal window, doesn't press its buttons.
    return form && IsWindowEnabled(form->Handle()) &&
           form->DialogKey(static_cast<WORD>(message.wParam));
}

bool TApplication::HandleShortCut(const MSG& message) {
    // Combinations with Alt, and F10, arrive as WM_SYSKEYDOWN.
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    // The cast gives null both for a window without a control and for a control that isn't a form.
    auto* form = dynamic_cast<TForm*>(TControl::FromHandle(GetAncestor(message.hwnd, GA_ROOT)));
    return form && form->IsShortCut(
                       ShortCut(static_cast<WORD>(message.wParam), TControl::KeyboardShiftState()));
}

// The loop ends when it takes the quit message, so a long command that
// processes messages meanwhile runs to its end first.
void TApplication::Terminate() {
    // The system hands out the quit message only once the posted messages ahead of it are taken.
    PostQuitMessage(0);
}

HWND TApplication::ActiveWindow() const {
    // Sees only windows of this thread, so it is null while another program is in front; the main
    // form then serves, if its window exists.
    HWND active = GetActiveWindow();
    if (active)
        return active;
    return mainForm_ && mainForm_->HandleAllocated() ? mainForm_->Handle() : nullptr;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    return MessageBox(TextToWide(text), caption, flags);
}

int TApplication::MessageBox(const std::wstring& text, const std::string& caption, UINT flags) {
    // The leading :: reaches the system's function instead of this class's own overloads.
    return ::MessageBoxW(ActiveWindow(), text.c_str(), TextToWide(caption).c_str(), flags);
}

void TApplication::ShowException(const std::exception& error) {
    MessageBox(error.what(), title_, MB_OK | MB_ICONSTOP);
}

void TApplication::ShowException(std::exception_ptr error) {
    try {
        // Throwing again is the way to recover the type of a stored exception; one not derived
        // from std::exception has no text, so it gets a general message.
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        ShowException(known);
    } catch (...) {
        MessageBox("予期しないエラーが発生しました。", title_, MB_OK | MB_ICONSTOP);
    }
}
