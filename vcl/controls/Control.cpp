// A control's properties, kept in the object and given to its window, and
// the lifetime of that window.
#include "controls/Control.h"
#include "classes/ScopeExit.h"
#include "controls/Align.h"
#include "controls/HintWindow.h"
#include "menus/PopupMenu.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cxxabi.h>
#include <memory>

THintWindow* TControl::HintWindow = nullptr;

namespace {
// Ids run from 101 upward and none is given twice, so GetDlgItem can find a child by its id when
// WM_MEASUREITEM names no window.
int NextControlId() {
    static int id = 100;
    return ++id;
}

// Gives the name of the object's real type, derived classes included, which becomes the window
// class name. The demangled text is allocated with malloc, hence std::free.
std::string TypeName(const TControl& control) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(control).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : "TControl";
}

} // namespace

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // A change reported by the font counts as the control's own choice and ends the following of
    // the parent's font; ApplyParentFont sets the flag again after it copies.
    font_.OnChange = [this] {
        parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl() {
    Destroying();
    // The children are not deleted, only cut loose: a pointer left here would have their own
    // destructors reach into a dead parent.
    for (TControl* child : controls_)
        child->parent_ = nullptr;
    controls_.clear();
    DestroyHandle();
    if (parent_)
        SetParent(nullptr);
}

void TControl::SetParent(TControl* parent) {
    if (parent == parent_)
        return;
    if (parent_) {
        // The window is not moved to the new parent but destroyed, and made afresh below if that
        // parent has one; otherwise the parent's CreateHandle makes it later.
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
    if (handle_) {
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        // The system may keep a window within its smallest or largest size,
        // and says nothing when that leaves the window as it was.
        bounds_ = WindowBounds();
    }
    // While the parent places its children, their new bounds must not start another pass.
    if (parent_ && !parent_->aligning_)
        parent_->AlignControls();
}

TRect TControl::WindowBounds() const {
    RECT r;
    GetWindowRect(handle_, &r);
    // A child's position counts from its parent's client area, so both corners are converted, as 2
    // points; a top-level window keeps screen coordinates.
    if (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(nullptr, GetParent(handle_), reinterpret_cast<POINT*>(&r), 2);
    return TRect::From(r);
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
        LONG style = GetWindowLongW(handle_, GWL_STYLE);
        style = tabStop ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        SetWindowLongW(handle_, GWL_STYLE, style);
    }
}

std::string TControl::Text() const {
    if (!handle_)
        return caption_;
    return WideToText(WideText());
}

std::wstring TControl::WideText() const {
    if (!handle_)
        return TextToWide(caption_);
    // Room for the closing null too: for a text of 3 characters the buffer has 4, and the result
    // is cut to the count really copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(handle_)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()))));
    return text;
}

void TControl::SetText(const std::string& text) {
    caption_ = text;
    if (handle_)
        SetWindowTextW(handle_, TextToWide(text).c_str());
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
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
    // Children that follow this font copy it, and each such copy can pass the change on to their
    // own children through OnChange.
    for (TControl* child : controls_)
        child->ApplyParentFont();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    popupMenu_.Set(menu);
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    RegisterHint();
}

void TControl::SetShowHint(bool showHint) {
    showHint_ = showHint;
    RegisterHint();
}

// Runs on every change of the hint and again from CreateWnd, so a hint set before the window
// exists is registered once there is one.
void TControl::RegisterHint() {
    if (!handle_)
        return;
    if (!HintWindow)
        return;
    if (showHint_ && !hint_.empty())
        HintWindow->Add(handle_, hint_);
    else
        HintWindow->Remove(handle_);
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
    // Still missing when there is no parent, or when the parent had its window already and so made
    // no children.
    if (!HandleAllocated())
        CreateHandle();
}

void TControl::CreateHandle() {
    CreateWnd();
    // Goes through a copy, as making a window can run code that changes controls_.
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

// handle_ is not cleared here: DestroyWindow sends WM_NCDESTROY, and Detach clears it then, for
// the child windows too. RecreateWnd and SetParent count on that before they call CreateHandle.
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

std::string TControl::ItemText(UINT lengthMessage, UINT textMessage, int index) {
    return WideToText(WideItemText(lengthMessage, textMessage, index));
}

std::wstring TControl::WideItemText(UINT lengthMessage, UINT textMessage, int index) {
    const LRESULT length = Perform(lengthMessage, index);
    // A list or combo box answers -1 for an index it does not have.
    if (length < 0)
        RaiseListIndexError(index);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    Perform(textMessage, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}
void TControl::Resize() {
    if (OnResize && !IsLoading())
        OnResize(this);
}

void TControl::SetFocus() {
    ::SetFocus(Handle());
}

bool TControl::Focused() const {
    // Without the first test, a control with no window would match the null GetFocus gives when
    // nothing has the focus.
    return handle_ && GetFocus() == handle_;
}

void TControl::Invalidate() {
    if (handle_)
        InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Update() {
    if (handle_)
        UpdateWindow(handle_);
}

// Calls nest: of two BeginUpdate calls only the first turns drawing off, and only the second
// EndUpdate turns it on. Perform makes the window if there is none.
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
    return SendMessageW(Handle(), msg, wParam, lParam);
}

// Searches depth first and stops at the first control that acts. A hidden or disabled child is
// skipped with everything inside it.
bool TControl::DialogKey(WORD key) {
    for (TControl* child : std::vector<TControl*>(controls_))
        if (child->Visible() && child->Enabled() && child->DialogKey(key))
            return true;
    return false;
}

// Slots, results and children share one order, so index i means the same child in each. A call
// made while a pass runs returns at once, and the scope exit clears the flag even after an
// exception.
void TControl::AlignControls() {
    if (aligning_ || controls_.empty())
        return;
    aligning_ = true;
    const TScopeExit done([this] { aligning_ = false; });
    std::vector<TAlignSlot> slots;
    for (const TControl* child : controls_)
        slots.push_back({child->align_, child->visible_, child->bounds_});
    const std::vector<TRect> bounds = AlignedBounds(ClientRect(), slots);
    // Placing a child may resize it and re-align its own children, never this list.
    const std::vector<TControl*> children(controls_);
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->align_ != TAlign::None)
            children[i]->SetBounds(bounds[i].Left, bounds[i].Top, bounds[i].Width(),
                                   bounds[i].Height());
}
