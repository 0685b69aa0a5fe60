#include "ExtTools.h"
#include "MainForm.h"
#include "ToolInfo.h"
#include "Toolfunc.h"

TExtToolsDialog::TExtToolsDialog(TComponent* owner, TMainWindow* mainWindow) : TForm(owner) {
    mainWindow_.Set(mainWindow);
    LoadForm([this] { DescribeForm(); });
}

void TExtToolsDialog::ListBox1MouseUp(TObject*, TMouseButton, TShiftState, int x, int y) {
    // A click below the entries deselects, so that the next tool goes to the end.
    if (ListBox1->ItemAtPos(TPoint{x, y}) < 0)
        ListBox1->SetItemIndex(-1);
}

void TExtToolsDialog::btn_addClick(TObject*) {
    auto* info = new TToolInfoDialog(this);
    SetTag(1);
    info->ShowModal();
}

int TExtToolsDialog::SelectedToolOrBeep() {
    const int tool = ListBox1->ItemIndex();
    if (tool < 0)
        MessageBeep(0);
    return tool;
}

void TExtToolsDialog::btn_editClick(TObject*) {
    const int tool = SelectedToolOrBeep();
    if (tool < 0)
        return;
    auto* info = new TToolInfoDialog(this);
    info->Edit1->SetText(mainWindow_->ToolNames[tool]);
    info->Edit2->SetText(mainWindow_->ToolFiles[tool]);
    SetTag(0);
    info->ShowModal();
}

void TExtToolsDialog::btn_deleteClick(TObject*) {
    const int tool = SelectedToolOrBeep();
    if (tool < 0)
        return;
    ListBox1->Delete(tool);
    mainWindow_->ToolFiles.Delete(tool);
    mainWindow_->ToolNames.Delete(tool);
    --mainWindow_->ToolCount;
}

void TExtToolsDialog::btn_okClick(TObject*) {
    SaveTools(mainWindow_);
    SetModalResult(mrOk);
}

void TExtToolsDialog::btn_cancelClick(TObject*) {
    Close();
}

void TExtToolsDialog::FormClose(TObject*, TCloseAction& action) {
    if (mainWindow_)
        RefreshTools(mainWindow_);
    action = TCloseAction::Free;
}
