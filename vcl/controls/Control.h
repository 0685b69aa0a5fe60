#pragma once

#include "classes/Component.h"
#include "classes/ComponentRef.h"
#include "classes/Events.h"
#include "graphics/Font.h"
#include <string>
#include <vector>

class THintWindow;
class TPopupMenu;

// A control is a window of its own. Its properties are kept in the object and
// given to the window when it is created, so they can be set before that.
// All messages of all controls run through one window procedure, which finds
// the object behind the window; notifications a parent receives from a child
// (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, ...) are handed to the child's object.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // The object behind a window of this program, or null.
    static TControl* FromHandle(HWND window);
    // The tooltip that shows the hints of controls; the application sets it.
    static THintWindow* HintWindow;
    // Which of Shift, Ctrl and Alt are held down now.
    static TShiftState KeyboardShiftState();
    static TShiftState MouseShiftState(WPARAM flags);

    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    TRect BoundsRect() const { return bounds_; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    TPoint ClientToScreen(TPoint point) const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);

    // The window text: a form's caption, a combo box's edit text. Windows
    // are wide: the text is the program's, "?" for what Shift-JIS lacks.
    std::string Text() const;
    // The window text exactly as the window holds it.
    std::wstring WideText() const;
    virtual void SetText(const std::string& text);

    TFont& Font() { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool showHint);

    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded();
    void SetFocus();
    bool Focused() const;
    void Invalidate();
    // Paints what is invalid now, before the thread's next messages.
    void Update();
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Between these the window does not paint; the last EndUpdate shows
    // what changed meanwhile. Lists and trees also skip their layout then.
    void BeginUpdate();
    void EndUpdate();
    // Enter or Esc, which the control with the focus left alone: the control
    // that stands for the key (a default or a cancel button) among this one
    // and those inside it acts on it. True when one did.
    virtual bool DialogKey(WORD key);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    // Before a context menu opens: at a screen point, or at (-1, -1) when
    // asked for from the keyboard. A handler that sets handled opens none.
    TContextPopupEvent OnContextPopup;

protected:
    struct TCreateParams {
        std::string ClassName;   // a class of our own, registered on first use
        std::string SystemClass; // or a system class, which the control subclasses
        std::string Caption;
        DWORD Style = 0;
        DWORD ExStyle = 0;
        int X = 0, Y = 0, Width = 0, Height = 0;
        HWND WndParent = nullptr;
        HMENU Menu = nullptr;
        UINT ClassStyle = CS_DBLCLKS;
        HBRUSH Background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        HCURSOR Cursor = nullptr;
    };
    virtual void CreateParams(TCreateParams& params);
    // Makes the window from CreateParams; derived controls fill it afterwards.
    virtual void CreateWnd();
    void DestroyHandle();
    void RecreateWnd();

    // A message sent to this control's window; true when it was handled, with
    // the answer in message.Result. Unhandled messages go to DefaultHandler.
    virtual bool WndProc(TMessage& message);
    // A notification that the parent received from this control.
    virtual bool Reflected(TMessage& message);
    LRESULT DefaultHandler(TMessage& message);
    // An item's text from a control that keeps texts by index (combo and list
    // boxes): the messages that give its length and its text.
    std::string ItemText(UINT lengthMessage, UINT textMessage, int index);
    std::wstring WideItemText(UINT lengthMessage, UINT textMessage, int index);

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void Resize();
    virtual void FontChanged();

    // Places the aligned children inside the client area; runs whenever a
    // child or the client area changes.
    virtual void AlignControls();

    std::string caption_;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wParam,
                                            LPARAM lParam) noexcept;
    static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) noexcept;

    void CreateHandle();
    void Attach(HWND window);
    void Detach();
    void Dispatch(TMessage& message);
    bool ReflectToChild(TMessage& message);
    void NotifyMouse(const TMessage& message);
    bool NotifyKey(const TMessage& message);
    bool ContextPopup(LPARAM position);
    void UpdateBounds(const WINDOWPOS& position);
    // Where the window is, in its parent's client area or on the screen.
    TRect WindowBounds() const;
    void ApplyParentFont();
    void RegisterHint();

    HWND handle_ = nullptr;
    WNDPROC defaultProc_ = nullptr;
    TControl* parent_ = nullptr;
    std::vector<TControl*> controls_;
    TRect bounds_;
    TAlign align_ = TAlign::None;
    bool enabled_ = true;
    bool visible_ = true;
    bool tabStop_ = false;
    TFont font_;
    bool parentFont_ = true;
    TComponentRef<TPopupMenu> popupMenu_;
    std::string hint_;
    bool showHint_ = false;
    bool aligning_ = false;
    int updateCount_ = 0;
};
