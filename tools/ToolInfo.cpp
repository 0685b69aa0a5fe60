#include "ToolInfo.h"
#include "ExtTools.h"
#include "forms/Application.h"
#include "MainForm.h"
#include "sysutils/SysUtils.h"

TToolInfoDialog::TToolInfoDialog(TExtToolsDialog* owner) : TForm(owner), tools_(owner) {
    LoadForm([this] { DescribeForm(); });
}

void TToolInfoDialog::Edit1Change(TObject*) {
    btn_ok->SetEnabled(!Edit1->Text().empty() && !Edit2->Text().empty());
}

void TToolInfoDialog::btn_refClick(TObject*) {
    if (!OpenDialog1->Execute())
        return;
    const std::wstring& path = OpenDialog1->FileName();
    const std::wstring bareName = path.substr(path.find_last_of(L"\\:") + 1);
    std::string ansiPath;
    std::string ansiName;
    // The command text names the program in the ANSI code page: only a
    // name that stays exactly that file's may go into it.
    if (!ExactAnsi(path, ansiPath) || !ExactAnsi(bareName, ansiName)) {
        Application->MessageBox("このﾌｧｲﾙの名前には Shift-JIS で表せない文字があるため、"
                                "ﾂｰﾙとして登録できません。",
                                Application->Title(), MB_OK | MB_ICONWARNING);
        return;
    }
    Edit1->SetText(ansiName);
    Edit2->SetText("\"" + ansiPath + "\"");
}

void TToolInfoDialog::btn_okClick(TObject*) {
    TListBox* list = tools_->ListBox1;
    TMainWindow* window = tools_->MainWindow();
    const int selected = list->ItemIndex();
    const int tool = selected >= 0 ? selected : list->Count();
    if (tools_->Tag() != 0) {
        window->ToolNames.Insert(tool, Edit1->Text());
        window->ToolFiles.Insert(tool, Edit2->Text());
        ++window->ToolCount;
        list->Insert(tool, Edit1->Text());
    } else {
        window->ToolNames.Put(tool, Edit1->Text());
        window->ToolFiles.Put(tool, Edit2->Text());
        list->SetItem(tool, Edit1->Text());
    }
    SetModalResult(mrOk);
}

void TToolInfoDialog::btn_cancelClick(TObject*) {
    Close();
}

void TToolInfoDialog::FormClose(TObject*, TCloseAction& action) {
    action = TCloseAction::Free;
}
