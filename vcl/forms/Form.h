#pragma once

#include "controls/Control.h"
#include <functional>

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
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);
    void SetClientSize(int width, int height);

    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form and runs messages until a modal result is set; the
    // rest of the program's windows are disabled meanwhile.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    // Asks the form to close: OnClose chooses what happens, the main form ends the program.
    void Close();

    TNotifyEvent OnShow;
    TCloseEvent OnClose;

protected:
    // Applies the description: the components are created loading, then Loaded runs.
    void LoadForm(const std::function<void()>& describe);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    bool WndProc(TMessage& message) override;

private:
    TCloseAction CloseAction();
    void Release();

    TPosition position_ = TPosition::Designed;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::Sizeable;
    TComponentRef<TMainMenu> menu_;
    int modalResult_ = mrNone;
    bool modal_ = false;
};
