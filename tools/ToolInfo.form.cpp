// The tool dialog's description: its controls, their places, captions and handlers.
#include "ToolInfo.h"

// Runs before the constructor fills in the texts of a tool to edit. Those texts set off
// Edit1Change, which reads both edits and switches btn_ok, so all three must be made here.
void TToolInfoDialog::DescribeForm() {
    SetName("ToolInfoDialog");
    SetCaption("登録ﾂｰﾙ情報");
    // This border does not let the user resize the form, so fixed bounds without alignment are
    // enough below.
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(TPosition::ScreenCenter);
    SetClientSize(360, 134);
    Font().SetName("ＭＳ Ｐゴシック");
    Font().SetCharset(SHIFTJIS_CHARSET);
    Font().SetHeight(-12);
    OnClose = Bind(this, &TToolInfoDialog::FormClose);

    // Made in the tab order, from the top down.
    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetCaption("登録名");
    Label1->SetBounds(8, 8, 120, 14);
    Label1->SetParent(this);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetBounds(8, 24, 344, 21);
    Edit1->OnChange = Bind(this, &TToolInfoDialog::Edit1Change);
    Edit1->SetParent(this);

    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetCaption("実行ファイル");
    Label2->SetBounds(8, 54, 120, 14);
    Label2->SetParent(this);
    Edit2 = new TEdit(this);
    Edit2->SetName("Edit2");
    Edit2->SetBounds(8, 70, 263, 21);
    // The same handler as for Edit1, since OK depends on both texts together.
    Edit2->OnChange = Bind(this, &TToolInfoDialog::Edit1Change);
    Edit2->SetParent(this);
    btn_ref = new TButton(this);
    btn_ref->SetName("btn_ref");
    btn_ref->SetCaption("参照");
    // The edit ends at 8 + 263 = 271, 6 before this button, which ends at 352 like Edit1 above.
    btn_ref->SetBounds(277, 68, 75, 25);
    btn_ref->OnClick = Bind(this, &TToolInfoDialog::btn_refClick);
    btn_ref->SetParent(this);

    btn_ok = new TButton(this);
    btn_ok->SetName("btn_ok");
    btn_ok->SetCaption("OK");
    btn_ok->SetBounds(196, 102, 75, 25);
    // Both edits start empty. For a tool to add, OK stays off until the user has supplied both
    // texts.
    btn_ok->SetEnabled(false);
    btn_ok->SetDefault(true);
    btn_ok->OnClick = Bind(this, &TToolInfoDialog::btn_okClick);
    btn_ok->SetParent(this);
    btn_cancel = new TButton(this);
    btn_cancel->SetName("btn_cancel");
    btn_cancel->SetCaption("ｷｬﾝｾﾙ");
    btn_cancel->SetBounds(277, 102, 75, 25);
    btn_cancel->SetCancel(true);
    btn_cancel->OnClick = Bind(this, &TToolInfoDialog::btn_cancelClick);
    btn_cancel->SetParent(this);

    // Has no parent or bounds, as it only appears when btn_refClick executes it.
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->SetFilter("ﾌﾟﾛｸﾞﾗﾑﾌｧｲﾙ (*.exe)|*.exe|全てのﾌｧｲﾙ (*.*)|*.*");
}
