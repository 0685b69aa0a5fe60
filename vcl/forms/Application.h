#pragma once

#include "classes/Component.h"
#include "classes/ComponentRef.h"
#include "controls/HintWindow.h"
#include <exception>
#include <string>

class TForm;

// The program's application object: message loop, main form, message boxes
// and the display of errors that reach the window procedure.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // Creates a form owned by the application; the first one is the main form.
    template <class T> void CreateForm(T*& reference) {
        reference = new T(this);
        if (!mainForm_)
            mainForm_.Set(reference);
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until Terminate.
    void Run();
    void ProcessMessages();
    // Waits for the next message and handles it.
    void HandleMessage();
    void Terminate();
    bool Terminated() const { return terminated_; }

    int MessageBox(const std::string& text, const std::string& caption, UINT flags);
    // A text that names files, shown with their exact names.
    int MessageBox(const std::wstring& text, const std::string& caption, UINT flags);
    void ShowException(const std::exception& error);
    void ShowException(std::exception_ptr error);

    THintWindow& Hints() { return hints_; }
    // The window that a message box or a popup menu belongs to.
    HWND ActiveWindow() const;

private:
    bool ProcessMessage(MSG& message);
    bool HandleTabKey(const MSG& message);
    bool HandleDialogKey(const MSG& message);
    bool HandleShortCut(const MSG& message);

    std::string title_;
    TComponentRef<TForm> mainForm_;
    bool terminated_ = false;
    THintWindow hints_;
};

extern TApplication* const Application;
