// How a control's window runs: the creation hook that attaches the object
// before the first message, the one window procedure, dispatch to handlers,
// notifications reflected to the child they came from, and the events.
#include "controls/Control.h"
#include "classes/HandleException.h"
#include "controls/HintWindow.h"
#include "menus/PopupMenu.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <unordered_map>

namespace {
// The object behind each window of this thread. Every message looks it up, and
// a window property would cost a round trip to Wine's server each time. Never
// freed: windows may still be destroyed while static objects go.
std::unordered_map<HWND, TControl*>& AttachedControls() {
    thread_local auto* controls = new std::unordered_map<HWND, TControl*>;
    return *controls;
}

// The control whose window is being created on this thread; the creation hook
// attaches it to the first window made, before that window sees any message.
thread_local TControl* creatingControl = nullptr;
// Where the hook keeps an error attaching it, for the creation to raise.
thread_local TCallbackErrors* creationErrors = nullptr;

// Windows of our own classes are wide windows: their texts are not bound to
// the system's ANSI code page.
void RegisterOwnClass(const std::wstring& name, UINT style, HBRUSH background, HCURSOR cursor,
                      WNDPROC procedure) {
    WNDCLASSEXW existing{sizeof existing};
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &existing))
        return;
    WNDCLASSEXW windowClass{sizeof windowClass};
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    windowClass.lpszClassName = name.c_str();
    if (!RegisterClassExW(&windowClass))
        RaiseLastOSError("RegisterClassEx " + WideToText(name));
}
} // namespace

LRESULT CALLBACK TControl::CreationHook(int code, WPARAM wParam, LPARAM lParam) noexcept {
    if (code == HCBT_CREATEWND && creatingControl) {
        TControl* control = creatingControl;
        creatingControl = nullptr;
        const auto attach = [&] {
            control->Attach(reinterpret_cast<HWND>(wParam));
            return true;
        };
        // A window whose object could not be attached is not made at all.
        if (!creationErrors->Run(attach, false))
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK TControl::WindowProcedure(HWND window, UINT msg, WPARAM wParam,
                                           LPARAM lParam) noexcept {
    TControl* control = FromHandle(window);
    if (!control)
        return DefWindowProcW(window, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam};
    try {
        control->Dispatch(message);
    } catch (...) {
        HandleCallbackError(std::current_exception());
    }
    return message.Result;
}

TControl* TControl::FromHandle(HWND window) {
    if (!window)
        return nullptr;
    const auto& controls = AttachedControls();
    const auto found = controls.find(window);
    return found == controls.end() ? nullptr : found->second;
}

void TControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    const std::wstring windowClass =
        TextToWide(params.SystemClass.empty() ? params.ClassName : params.SystemClass);
    if (params.SystemClass.empty())
        RegisterOwnClass(windowClass, params.ClassStyle, params.Background, params.Cursor,
                         WindowProcedure);
    TCallbackErrors errors;
    TCallbackErrors* const outerErrors = creationErrors;
    creationErrors = &errors;
    HHOOK hook = SetWindowsHookExW(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    creatingControl = this;
    HWND window =
        CreateWindowExW(params.ExStyle, windowClass.c_str(), TextToWide(params.Caption).c_str(),
                        params.Style, params.X, params.Y, params.Width, params.Height,
                        params.WndParent, params.Menu, GetModuleHandleW(nullptr), nullptr);
    const DWORD error = GetLastError();
    creatingControl = nullptr;
    UnhookWindowsHookEx(hook);
    creationErrors = outerErrors;
    errors.RaiseIfAny();
    if (!window)
        throw EOSError("CreateWindowEx " + WideToText(windowClass), error);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
    RegisterHint();
}

void TControl::Attach(HWND window) {
    // Recorded first: if that fails, the control is left as it was.
    AttachedControls()[window] = this;
    handle_ = window;
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (current == WindowProcedure) {
        defaultProc_ = DefWindowProcW;
    } else {
        defaultProc_ = current;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProcedure));
    }
}

void TControl::Detach() {
    if (!handle_)
        return;
    if (HintWindow)
        HintWindow->Remove(handle_);
    AttachedControls().erase(handle_);
    if (defaultProc_ != DefWindowProcW)
        SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
    handle_ = nullptr;
}

void TControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_NCDESTROY) {
        HWND window = handle_;
        WNDPROC procedure = defaultProc_;
        Detach();
        message.Result =
            CallWindowProcW(procedure, window, message.Msg, message.WParam, message.LParam);
        return;
    }
    // A control being destroyed raises no more events.
    if (IsDestroying() || !WndProc(message))
        message.Result = DefaultHandler(message);
}

LRESULT TControl::DefaultHandler(TMessage& message) {
    return CallWindowProcW(defaultProc_, handle_, message.Msg, message.WParam, message.LParam);
}

bool TControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return ReflectToChild(message);
    case WM_WINDOWPOSCHANGED:
        UpdateBounds(*reinterpret_cast<const WINDOWPOS*>(message.LParam));
        return false;
    case WM_SIZE:
        AlignControls();
        Resize();
        return false;
    case WM_CONTEXTMENU:
        return ContextPopup(message.LParam);
    default:
        NotifyMouse(message);
        return NotifyKey(message);
    }
}

bool TControl::ReflectToChild(TMessage& message) {
    HWND child = nullptr;
    switch (message.Msg) {
    case WM_NOTIFY:
        child = reinterpret_cast<const NMHDR*>(message.LParam)->hwndFrom;
        break;
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        child = draw->CtlType == ODT_MENU ? nullptr : draw->hwndItem;
        break;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(message.LParam);
        child = measure->CtlType == ODT_MENU ? nullptr : GetDlgItem(handle_, measure->CtlID);
        break;
    }
    default:
        child = reinterpret_cast<HWND>(message.LParam);
        break;
    }
    TControl* control = child != handle_ ? FromHandle(child) : nullptr;
    return control && !control->IsDestroying() && control->Reflected(message);
}

bool TControl::Reflected(TMessage&) {
    return false;
}

void TControl::NotifyMouse(const TMessage& message) {
    const int x = static_cast<short>(LOWORD(message.LParam));
    const int y = static_cast<short>(HIWORD(message.LParam));
    // The keyboard's state is a round trip to Wine's server: asked only for a click.
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        MouseDown(TMouseButton::Left, KeyboardShiftState(), x, y);
        break;
    case WM_RBUTTONDOWN:
        MouseDown(TMouseButton::Right, KeyboardShiftState(), x, y);
        break;
    case WM_LBUTTONUP:
        MouseUp(TMouseButton::Left, KeyboardShiftState(), x, y);
        break;
    case WM_RBUTTONUP:
        MouseUp(TMouseButton::Right, KeyboardShiftState(), x, y);
        break;
    case WM_LBUTTONDBLCLK:
        DblClick();
        break;
    case WM_MOUSEMOVE:
        if (OnMouseMove)
            MouseMove(MouseShiftState(message.WParam), x, y);
        break;
    default:
        break;
    }
}

// The keys and buttons a mouse message says were down: no round trip to ask.
TShiftState TControl::MouseShiftState(WPARAM flags) {
    TShiftState shift = 0;
    if (flags & MK_SHIFT)
        shift |= ssShift;
    if (flags & MK_CONTROL)
        shift |= ssCtrl;
    if (flags & MK_LBUTTON)
        shift |= ssLeft;
    if (flags & MK_RBUTTON)
        shift |= ssRight;
    if (flags & MK_MBUTTON)
        shift |= ssMiddle;
    return shift;
}

// Keys held with Alt (and F10) come as system keys; a handler that takes a
// key sets it to 0, and the window's own handling does not see it then.
bool TControl::NotifyKey(const TMessage& message) {
    const bool down = message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN;
    if (!down && message.Msg != WM_KEYUP && message.Msg != WM_SYSKEYUP)
        return false;
    WORD key = static_cast<WORD>(message.WParam);
    if (down)
        KeyDown(key, KeyboardShiftState());
    else
        KeyUp(key, KeyboardShiftState());
    return key == 0;
}

// The keyboard's form (the context-menu key, Shift+F10) comes without a point.
bool TControl::ContextPopup(LPARAM position) {
    const bool byKeyboard = position == -1;
    TPoint point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    if (byKeyboard)
        point = TPoint{-1, -1};
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, point, handled);
    if (handled || !popupMenu_ || !popupMenu_->AutoPopup())
        return handled;
    POINT p{point.X, point.Y};
    if (byKeyboard)
        GetCursorPos(&p);
    popupMenu_->Popup(p.x, p.y);
    return true;
}

TShiftState TControl::KeyboardShiftState() {
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TControl::UpdateBounds(const WINDOWPOS& position) {
    TRect bounds = bounds_;
    if (!(position.flags & SWP_NOMOVE)) {
        bounds.Right += position.x - bounds.Left;
        bounds.Bottom += position.y - bounds.Top;
        bounds.Left = position.x;
        bounds.Top = position.y;
    }
    if (!(position.flags & SWP_NOSIZE)) {
        bounds.Right = bounds.Left + position.cx;
        bounds.Bottom = bounds.Top + position.cy;
    }
    bounds_ = bounds;
}
