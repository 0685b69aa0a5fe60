#pragma once

#include "dialogs/OpenDialog.h"
#include "forms/Form.h"
#include "stdctrls/Button.h"
#include "stdctrls/Edit.h"
#include "stdctrls/Label.h"

class TExtToolsDialog;

// One tool's name and command text. Made by the tools dialog, whose Tag
// tells whether OK adds the tool (1: in front of the selected entry, or at
// the end) or replaces the selected one (0). It frees itself when it closes.
class TToolInfoDialog : public TForm {
public:
    explicit TToolInfoDialog(TExtToolsDialog* owner);

    TLabel* Label1;
    TEdit* Edit1;
    TLabel* Label2;
    TEdit* Edit2;
    TButton* btn_ref;
    TButton* btn_ok;
    TButton* btn_cancel;
    TOpenDialog* OpenDialog1;

    void Edit1Change(TObject* sender);
    void btn_refClick(TObject* sender);
    void btn_okClick(TObject* sender);
    void btn_cancelClick(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);

private:
    // The form's description, kept in ToolInfo.form.cpp.
    void DescribeForm();

    TExtToolsDialog* tools_;
};
