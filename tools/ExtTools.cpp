/*
 * Shows a tool list as list box entries and passes the user's changes on to it. Entry n stands for
 * tool n, so each change made to one has to be matched in the other at the same index. Adding and
 * editing run through a TToolInfoDialog, which changes the tool list itself; afterwards only the
 * name is copied back here.
 */
#include "ExtTools.h"
#include "Toolfunc.h"

TExtToolsDialog::TExtToolsDialog(TComponent* owner, TToolList* tools) : TForm(owner) {
    tools_.Set(tools);
    LoadForm([this] { DescribeForm(); });
    for (int tool = 0; tool < tools->Count(); ++tool)
        ListBox1->Add(tools->Tools(tool).Name);
}

void TExtToolsDialog::ListBox1MouseUp(TObject*, TMouseButton, TShiftState, int x, int y) {
    // A click below the entries deselects, so that the next tool goes to the end.
    if (ListBox1->ItemAtPos(TPoint{x, y}) < 0)
        ListBox1->SetItemIndex(-1);
}

void TExtToolsDialog::ShowToolInfo(TToolInfoMode mode, int tool) {
    auto* info = new TToolInfoDialog(this, tools_, mode, tool);
    // The tool list may be freed while the dialog is up, which sets tools_ to null, so it is
    // tested again before the name is read.
    if (info->ShowModal() != mrOk || !tools_)
        return;
    const std::string& name = tools_->Tools(tool).Name;
    if (mode == TToolInfoMode::Add)
        ListBox1->Insert(tool, name);
    else
        ListBox1->SetItem(tool, name);
}

void TExtToolsDialog::btn_addClick(TObject*) {
    // In front of the selected entry, or at the end.
    const int selected = ListBox1->ItemIndex();
    // With entry 2 selected the new tool becomes number 2 and the old one number 3.
    ShowToolInfo(TToolInfoMode::Add, selected >= 0 ? selected : ListBox1->Count());
}

int TExtToolsDialog::SelectedToolOrBeep() {
    const int tool = ListBox1->ItemIndex();
    if (tool < 0)
        MessageBeep(0);
    return tool;
}

void TExtToolsDialog::btn_editClick(TObject*) {
    const int tool = SelectedToolOrBeep();
    if (tool >= 0)
        ShowToolInfo(TToolInfoMode::Edit, tool);
}

void TExtToolsDialog::btn_deleteClick(TObject*) {
    const int tool = SelectedToolOrBeep();
    if (tool < 0 || !tools_)
        return;
    tools_->Delete(tool);
    ListBox1->Delete(tool);
}

void TExtToolsDialog::btn_okClick(TObject*) {
    // This must come before the form closes, as FormClose replaces the list by what the registry
    // holds.
    if (tools_)
        tools_->Save();
    SetModalResult(mrOk);
}

void TExtToolsDialog::btn_cancelClick(TObject*) {
    Close();
}

void TExtToolsDialog::FormClose(TObject*, TCloseAction& action) {
    if (tools_)
        RefreshTools(*tools_);
    action = TCloseAction::Free;
}
