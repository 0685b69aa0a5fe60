// The tools dialog's description: its controls, their places, captions and handlers.
#include "ExtTools.h"

// Makes one button of the column in Panel1. The form owns it, while Panel1 is the parent it is
// placed in, so top counts from the panel's upper edge.
TButton* TExtToolsDialog::NewButton(const char* name, const char* caption, int top,
                                    TNotifyEvent onClick) {
    auto* button = new TButton(this);
    button->SetName(name);
    button->SetCaption(caption);
    button->SetBounds(8, top, 75, 25);
    button->OnClick = std::move(onClick);
    button->SetParent(Panel1);
    return button;
}

// The constructor runs this through LoadForm and then fills ListBox1, so the list box has to exist
// when this returns.
void TExtToolsDialog::DescribeForm() {
    SetName("ExtToolsDialog");
    SetCaption("外部ﾂｰﾙの設定");
    SetBorderStyle(TFormBorderStyle::Sizeable);
    SetPosition(TPosition::ScreenCenter);
    SetClientSize(330, 196);
    Font().SetName("ＭＳ Ｐゴシック");
    Font().SetCharset(SHIFTJIS_CHARSET);
    Font().SetHeight(-12);
    OnClose = Bind(this, &TExtToolsDialog::FormClose);

    // Made in the tab order: the list, then the buttons from the top down.
    ListBox1 = new TListBox(this);
    ListBox1->SetName("ListBox1");
    // Takes the space Panel1 leaves, 330 - 90 = 240 wide at first, so it needs no bounds of its
    // own.
    ListBox1->SetAlign(TAlign::Client);
    ListBox1->SetItemHeight(12);
    ListBox1->OnMouseUp = Bind(this, &TExtToolsDialog::ListBox1MouseUp);
    ListBox1->SetParent(this);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetBevelOuter(TBevelCut::None);
    // 240 + 90 = 330, the client width set above, so the panel already lies at the right edge
    // where its alignment keeps it.
    Panel1->SetBounds(240, 0, 90, 196);
    Panel1->SetAlign(TAlign::Right);
    Panel1->SetParent(this);
    btn_add = NewButton("btn_add", "追加", 8, Bind(this, &TExtToolsDialog::btn_addClick));
    btn_edit = NewButton("btn_edit", "編集", 40, Bind(this, &TExtToolsDialog::btn_editClick));
    btn_delete =
        NewButton("btn_delete", "削除", 72, Bind(this, &TExtToolsDialog::btn_deleteClick));
    // The buttons above step by 32; this one starts 56 below the last, which sets the closing pair
    // apart.
    btn_ok = NewButton("btn_ok", "OK", 128, Bind(this, &TExtToolsDialog::btn_okClick));
    btn_ok->SetDefault(true);
    btn_cancel =
        NewButton("btn_cancel", "ｷｬﾝｾﾙ", 160, Bind(this, &TExtToolsDialog::btn_cancelClick));
    btn_cancel->SetCancel(true);
}
