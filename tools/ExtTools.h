#pragma once

#include "classes/ComponentRef.h"
#include "extctrls/Panel.h"
#include "forms/Form.h"
#include "stdctrls/Button.h"
#include "stdctrls/ListBox.h"
#include "ToolInfo.h"
#include "ToolList.h"

// The registered tools by name, with buttons to add, edit and delete them.
// It changes the list of tools it is given at once; OK saves the list, and
// every way of closing loads it anew from the registry, so that only saved
// changes stay. It frees itself when it closes.
class TExtToolsDialog : public TForm {
public:
    TExtToolsDialog(TComponent* owner, TToolList* tools);

    TListBox* ListBox1;
    TPanel* Panel1;
    TButton* btn_add;
    TButton* btn_edit;
    TButton* btn_delete;
    TButton* btn_ok;
    TButton* btn_cancel;

    void ListBox1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void btn_addClick(TObject* sender);
    void btn_editClick(TObject* sender);
    void btn_deleteClick(TObject* sender);
    void btn_okClick(TObject* sender);
    void btn_cancelClick(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);

private:
    // The form's description, kept in ExtTools.form.cpp.
    void DescribeForm();
    TButton* NewButton(const char* name, const char* caption, int top, TNotifyEvent onClick);
    // The selected entry's tool number; without one, a beep and -1.
    int SelectedToolOrBeep();
    // Shows the tool dialog for the tool at the position, and its entry once it is changed.
    void ShowToolInfo(TToolInfoMode mode, int tool);

    TComponentRef<TToolList> tools_;
};
