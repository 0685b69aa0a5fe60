#include "controls/Control.h"
#include "forms/Application.h"
#include "menus/PopupMenu.h"
#include "sysutils/Exceptions.h"
#include <algorithm>
#include <cxxabi.h>
#include <memory>

namespace {

const char* const kObjectProperty = "Tessaline.Control";

// The control whose window is being created on this thread; the creation hook
// attaches it to the first window made, before that window sees any message.
thread_local TControl* creatingControl = nullptr;

int NextControlId() {
    static int id = 100;
    return ++id;
}

void RegisterOwnClass(const std::string& name, UINT style, HBRUSH background, HCURSOR cursor,
                      WNDPROC procedure) {
    WNDCLASSEXA existing{sizeof existing};
    if (GetClassInfoExA(GetModuleHandleA(nullptr), name.c_str(), &existing))
        return;
    WNDCLASSEXA windowClass{sizeof windowClass};
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.hIcon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
    windowClass.lpszClassName = name.c_str();
    if (!RegisterClassExA(&windowClass))
        RaiseLastOSError("RegisterClassEx " + name);
}

std::string TypeName(const TControl& control) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(control).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : "TControl";
}

} // namespace

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && creatingControl) {
        TControl* control = creatingControl;
        creatingControl = nullptr;
        control->Attach(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    TControl* control = TControl::FromHandle(window);
    if (!control)
        return DefWindowProcA(window, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam};
    try {
        control->Dispatch(message);
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
    return message.Result;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
    font_.OnChange = [this] {
        parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl() {
    Destroying();
    for (TControl* child : controls_)
        child->parent_ = nullptr;
    controls_.clear();
    DestroyHandle();
    if (parent_)
        SetParent(nullptr);
}

TControl* TControl::FromHandle(HWND window) {
    return window ? static_cast<TControl*>(GetPropA(window, kObjectProperty)) : nullptr;
}

void TControl::SetParent(TControl* parent) {
    if (parent == parent_)
        return;
    if (parent_) {
        DestroyHandle();
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_->AlignControls();
    }
    parent_ = parent;
    if (parent_) {
        parent_->controls_.push_back(this);
        ApplyParentFont();
        if (parent_->HandleAllocated())
            CreateHandle();
        parent_->AlignControls();
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const TRect bounds{left, top, left + width, top + height};
    if (bounds == bounds_)
        return;
    bounds_ = bounds;
    if (handle_)
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (parent_ && !parent_->aligning_)
        parent_->AlignControls();
}

TRect TControl::ClientRect() const {
    if (handle_) {
        RECT r;
        GetClientRect(handle_, &r);
        return TRect::From(r);
    }
    return TRect{0, 0, Width(), Height()};
}

TPoint TControl::ClientToScreen(TPoint point) const {
    POINT p{point.X, point.Y};
    if (handle_)
        ::ClientToScreen(handle_, &p);
    return TPoint{p.x, p.y};
}

void TControl::SetAlign(TAlign align) {
    if (align != align_) {
        align_ = align;
        if (parent_)
            parent_->AlignControls();
    }
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (handle_)
        EnableWindow(handle_, enabled);
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_)
        return;
    visible_ = visible;
    if (visible && !handle_ && (!parent_ || parent_->HandleAllocated()))
        HandleNeeded();
    if (handle_)
        ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE);
    if (parent_)
        parent_->AlignControls();
}

void TControl::SetTabStop(bool tabStop) {
    tabStop_ = tabStop;
    if (handle_) {
        LONG style = GetWindowLongA(handle_, GWL_STYLE);
        style = tabStop ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        SetWindowLongA(handle_, GWL_STYLE, style);
    }
}

std::string TControl::Text() const {
    if (!handle_)
        return caption_;
    std::string text(GetWindowTextLengthA(handle_) + 1, '\0');
    text.resize(GetWindowTextA(handle_, text.data(), static_cast<int>(text.size())));
    return text;
}

void TControl::SetText(const std::string& text) {
    caption_ = text;
    if (handle_)
        SetWindowTextA(handle_, text.c_str());
}

void TControl::SetParentFont(bool parentFont) {
    parentFont_ = parentFont;
    ApplyParentFont();
}

void TControl::ApplyParentFont() {
    if (parentFont_ && parent_) {
        font_.Assign(parent_->font_);
        parentFont_ = true;
    }
}

void TControl::FontChanged() {
    if (handle_)
        SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
    for (TControl* child : controls_)
        child->ApplyParentFont();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (popupMenu_)
        popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    if (popupMenu_)
        popupMenu_->FreeNotification(this);
}

void TControl::Notification(TComponent* component) {
    if (component == popupMenu_)
        popupMenu_ = nullptr;
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    RegisterHint();
}

void TControl::SetShowHint(bool showHint) {
    showHint_ = showHint;
    RegisterHint();
}

void TControl::RegisterHint() {
    if (!handle_)
        return;
    if (showHint_ && !hint_.empty())
        Application->Hints().Add(handle_, hint_);
    else
        Application->Hints().Remove(handle_);
}

HWND TControl::Handle() {
    HandleNeeded();
    return handle_;
}

void TControl::HandleNeeded() {
    if (handle_)
        return;
    // Creating the parent's window creates this one with it.
    if (parent_)
        parent_->HandleNeeded();
    if (!HandleAllocated())
        CreateHandle();
}

void TControl::CreateHandle() {
    CreateWnd();
    for (TControl* child : std::vector<TControl*>(controls_))
        if (!child->handle_)
            child->CreateHandle();
    AlignControls();
}

void TControl::CreateParams(TCreateParams& params) {
    params.ClassName = TypeName(*this);
    params.Caption = caption_;
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (parent_) {
        params.Style |= WS_CHILD;
        params.WndParent = parent_->Handle();
        params.Menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId()));
    }
    if (visible_)
        params.Style |= WS_VISIBLE;
    if (!enabled_)
        params.Style |= WS_DISABLED;
    if (tabStop_)
        params.Style |= WS_TABSTOP;
    params.X = Left();
    params.Y = Top();
    params.Width = Width();
    params.Height = Height();
}

void TControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    const char* windowClass = params.SystemClass.c_str();
    if (params.SystemClass.empty()) {
        RegisterOwnClass(params.ClassName, params.ClassStyle, params.Background, params.Cursor,
                         WindowProcedure);
        windowClass = params.ClassName.c_str();
    }
    HHOOK hook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    creatingControl = this;
    HWND window = CreateWindowExA(params.ExStyle, windowClass, params.Caption.c_str(), params.Style,
                                  params.X, params.Y, params.Width, params.Height, params.WndParent,
                                  params.Menu, GetModuleHandleA(nullptr), nullptr);
    const DWORD error = GetLastError();
    creatingControl = nullptr;
    UnhookWindowsHookEx(hook);
    if (!window)
        throw EOSError("CreateWindowEx " + std::string(windowClass), error);
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
    RegisterHint();
}

void TControl::DestroyHandle() {
    if (handle_)
        DestroyWindow(handle_);
}

void TControl::RecreateWnd() {
    if (!handle_)
        return;
    DestroyHandle();
    CreateHandle();
}

void TControl::Attach(HWND window) {
    handle_ = window;
    SetPropA(window, kObjectProperty, this);
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    if (current == WindowProcedure) {
        defaultProc_ = DefWindowProcA;
    } else {
        defaultProc_ = current;
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProcedure));
    }
}

void TControl::Detach() {
    if (!handle_)
        return;
    Application->Hints().Remove(handle_);
    RemovePropA(handle_, kObjectProperty);
    if (defaultProc_ != DefWindowProcA)
        SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
    handle_ = nullptr;
}

void TControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_NCDESTROY) {
        HWND window = handle_;
        WNDPROC procedure = defaultProc_;
        Detach();
        message.Result =
            CallWindowProcA(procedure, window, message.Msg, message.WParam, message.LParam);
        return;
    }
    // A control being destroyed raises no more events.
    if (IsDestroying() || !WndProc(message))
        message.Result = DefaultHandler(message);
}

std::string TControl::ItemText(UINT lengthMessage, UINT textMessage, int index) {
    const LRESULT length = Perform(lengthMessage, index);
    if (length < 0)
        RaiseListIndexError(index);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    Perform(textMessage, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

LRESULT TControl::DefaultHandler(TMessage& message) {
    return CallWindowProcA(defaultProc_, handle_, message.Msg, message.WParam, message.LParam);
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
        if (popupMenu_ && popupMenu_->AutoPopup()) {
            POINT p{static_cast<short>(LOWORD(message.LParam)),
                    static_cast<short>(HIWORD(message.LParam))};
            if (message.LParam == -1)
                GetCursorPos(&p);
            popupMenu_->Popup(p.x, p.y);
            return true;
        }
        return false;
    default:
        NotifyMouse(message);
        NotifyKey(message);
        return false;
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
    const TShiftState shift = KeyboardShiftState();
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        MouseDown(TMouseButton::Left, shift, x, y);
        break;
    case WM_RBUTTONDOWN:
        MouseDown(TMouseButton::Right, shift, x, y);
        break;
    case WM_LBUTTONUP:
        MouseUp(TMouseButton::Left, shift, x, y);
        break;
    case WM_RBUTTONUP:
        MouseUp(TMouseButton::Right, shift, x, y);
        break;
    case WM_LBUTTONDBLCLK:
        DblClick();
        break;
    default:
        break;
    }
}

void TControl::NotifyKey(const TMessage& message) {
    if (message.Msg != WM_KEYDOWN && message.Msg != WM_KEYUP)
        return;
    WORD key = static_cast<WORD>(message.WParam);
    if (message.Msg == WM_KEYDOWN)
        KeyDown(key, KeyboardShiftState());
    else
        KeyUp(key, KeyboardShiftState());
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

void TControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TControl::Resize() {
    if (OnResize && !IsLoading())
        OnResize(this);
}

void TControl::SetFocus() {
    ::SetFocus(Handle());
}

bool TControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

void TControl::Invalidate() {
    if (handle_)
        InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::BeginUpdate() {
    if (updateCount_++ == 0)
        Perform(WM_SETREDRAW, FALSE);
}

void TControl::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) {
        Perform(WM_SETREDRAW, TRUE);
        Invalidate();
    }
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(Handle(), msg, wParam, lParam);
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

void TControl::AlignControls() {
    if (aligning_ || controls_.empty())
        return;
    aligning_ = true;
    TRect free = ClientRect();
    auto place = [&](TAlign kind, auto key, auto put) {
        std::vector<TControl*> aligned;
        for (TControl* c : controls_)
            if (c->align_ == kind && c->visible_)
                aligned.push_back(c);
        std::stable_sort(aligned.begin(), aligned.end(),
                         [&](TControl* a, TControl* b) { return key(a) < key(b); });
        for (TControl* c : aligned)
            put(c);
    };
    place(
        TAlign::Top, [](TControl* c) { return c->Top(); },
        [&](TControl* c) {
            c->SetBounds(free.Left, free.Top, free.Width(), c->Height());
            free.Top += c->Height();
        });
    place(
        TAlign::Bottom, [](TControl* c) { return -c->BoundsRect().Bottom; },
        [&](TControl* c) {
            c->SetBounds(free.Left, free.Bottom - c->Height(), free.Width(), c->Height());
            free.Bottom -= c->Height();
        });
    place(
        TAlign::Left, [](TControl* c) { return c->Left(); },
        [&](TControl* c) {
            c->SetBounds(free.Left, free.Top, c->Width(), std::max(0, free.Height()));
            free.Left += c->Width();
        });
    place(
        TAlign::Right, [](TControl* c) { return -c->BoundsRect().Right; },
        [&](TControl* c) {
            c->SetBounds(free.Right - c->Width(), free.Top, c->Width(), std::max(0, free.Height()));
            free.Right -= c->Width();
        });
    place(
        TAlign::Client, [](TControl*) { return 0; },
        [&](TControl* c) {
            c->SetBounds(free.Left, free.Top, std::max(0, free.Width()),
                         std::max(0, free.Height()));
        });
    aligning_ = false;
}
