#pragma once

#include "controls/Control.h"
#include "forms/ControlScrollBar.h"
#include "menus/ShortCut.h"
#include <functional>
#include <vector>

class TMainMenu;

enum class TPosition { Designed, ScreenCenter, Default };
enum class TFormBorderStyle { Sizeable, Dialog };
enum class TCloseAction { None, Hide, Free };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

// Modal results.
enum : int { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL };

// A top-level window. A form's controls, places, captions and handlers are
// its description, applied by LoadForm; its unit holds the behaviour.
class TForm : public TControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }
    // A caption in any characters, also those Shift-JIS lacks.
    void SetCaption(const std::wstring& caption);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);
    // Runs the menu item with this key, wherever the focus is in the form.
    bool IsShortCut(TShortCut shortCut);
    void SetClientSize(int width, int height);
    // The outer size changes by what the client size is to change; scroll
    // bars shown now count as outside the client area.
    void SetClientWidth(int width) { SetWidth(Width() - ClientWidth() + width); }
    void SetClientHeight(int height) { SetHeight(Height() - ClientHeight() + height); }

    // With AutoScroll, scroll bars show when the unaligned controls reach
    // beyond the client area; they, the wheel and ScrollMessage scroll them.
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool autoScroll);
    TControlScrollBar& HorzScrollBar() { return horzScrollBar_; }
    TControlScrollBar& VertScrollBar() { return vertScrollBar_; }

    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form and runs messages until a modal result is set; the
    // rest of the program's windows are disabled meanwhile.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    // Asks the form to close: OnClose chooses what happens, the main form ends the program.
    void Close();
    // Runs the job once the messages waiting now, painting included, are
    // handled (a timer's message comes after every other); never once the
    // form is gone.
    void WhenIdle(std::function<void()> job);

    TNotifyEvent OnShow;
    TCloseEvent OnClose;
    TMouseWheelEvent OnMouseWheel;

protected:
    // Applies the description: the components are created loading, then Loaded runs.
    void LoadForm(const std::function<void()>& describe);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    bool WndProc(TMessage& message) override;
    void AlignControls() override;

private:
    TCloseAction CloseAction();
    void Release();
    void UpdateScrollBars();
    TPoint ContentExtent() const;
    bool MouseWheel(const TMessage& message);
    // A form the system placed on another's place steps off it, as the
    // system's cascade of new windows would.
    void Cascade();
    // Gives the focus back to the control that had it when the form was last
    // active, or to the first control in the tab order.
    void RestoreFocus();

    TPosition position_ = TPosition::Designed;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::Sizeable;
    TComponentRef<TMainMenu> menu_;
    int modalResult_ = mrNone;
    bool modal_ = false;
    bool autoScroll_ = false;
    bool updatingScrollBars_ = false;
    TControlScrollBar horzScrollBar_{*this, TScrollBarKind::Horizontal};
    TControlScrollBar vertScrollBar_{*this, TScrollBarKind::Vertical};
    HWND lastFocus_ = nullptr;
    std::vector<std::function<void()>> idleJobs_;
};
