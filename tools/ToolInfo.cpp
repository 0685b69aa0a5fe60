#include "ToolInfo.h"
#include "forms/Application.h"
#include "sysutils/SysUtils.h"

TToolInfoDialog::TToolInfoDialog(TComponent* owner, TToolList* tools, TToolInfoMode mode,
                                 int tool)
    : TForm(owner), mode_(mode), tool_(tool) {
    tools_.Set(tools);
    LoadForm([this] { DescribeForm(); });
    if (mode != TToolInfoMode::Edit)
        return;
    // The name first: each text set runs Edit1Change, which enables OK once both are there.
    const TToolList::TTool& shown = tools->Tools(tool);
    Edit1->SetText(shown.Name);
    Edit2->SetText(shown.CommandText);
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
    // The command text names the program in Shift-JIS: only a name that
    // stays exactly that file's may go into it.
    if (!ExactText(path, ansiPath) || !ExactText(bareName, ansiName)) {
        Application->MessageBox("このﾌｧｲﾙの名前には Shift-JIS で表せない文字があるため、"
                                "ﾂｰﾙとして登録できません。",
                                Application->Title(), MB_OK | MB_ICONWARNING);
        return;
    }
    Edit1->SetText(ansiName);
    Edit2->SetText("\"" + ansiPath + "\"");
}

void TToolInfoDialog::btn_okClick(TObject*) {
    const TToolList::TTool tool{Edit1->Text(), Edit2->Text()};
    if (tools_ && mode_ == TToolInfoMode::Add)
        tools_->Add(tool_, tool);
    else if (tools_)
        tools_->Edit(tool_, tool);
    SetModalResult(mrOk);
}

void TToolInfoDialog::btn_cancelClick(TObject*) {
    Close();
}

void TToolInfoDialog::FormClose(TObject*, TCloseAction& action) {
    action = TCloseAction::Free;
}
