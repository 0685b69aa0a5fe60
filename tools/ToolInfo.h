#pragma once

#include "classes/ComponentRef.h"
#include "dialogs/OpenDialog.h"
#include "forms/Form.h"
#include "stdctrls/Button.h"
#include "stdctrls/Edit.h"
#include "stdctrls/Label.h"
#include "ToolList.h"

// Whether OK of the tool dialog adds a tool or replaces one.
enum class TToolInfoMode { Add, Edit };

// One tool's name and command text: empty for a tool to add, the tool's own
// for one to edit. OK adds the tool to the list at the position it was
// given, or replaces the tool there. It frees itself when it closes.
class TToolInfoDialog : public TForm {
public:
    TToolInfoDialog(TComponent* owner, TToolList* tools, TToolInfoMode mode, int tool);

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

    TComponentRef<TToolList> tools_;
    TToolInfoMode mode_;
    int tool_;
};
