// The viewer's description: its image, its menu, captions and handlers.
#include "OrgView.h"
#include "sysutils/SysUtils.h"

// Appends to PopupMenu1, which must therefore exist before the first call, and the calls' order
// becomes the menu's order.
TMenuItem* TViewWindow::NewMenuItem(const char* name, const char* caption, TNotifyEvent onClick) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    PopupMenu1->Items()->Add(item);
    return item;
}

// The percentage gives both the caption and the tag: 25 shows as "25%" and is the number that
// ZoomItemClick passes to SetZoom and that Zoom returns.
TMenuItem* TViewWindow::NewZoomItem(const char* name, int percent, TNotifyEvent onClick) {
    TMenuItem* item = NewMenuItem(name, (IntToStr(percent) + "%").c_str(), std::move(onClick));
    item->SetTag(percent);
    // ZoomItemClick checks the new item and unchecks none itself; the radio group clears the old
    // one, so that the search for the checked item finds the current zoom.
    item->SetRadioItem(true);
    return item;
}

void TViewWindow::DescribeForm() {
    SetName("ViewWindow");
    SetCaption("ViewWindow");
    SetBounds(0, 0, 450, 300);
    SetPosition(TPosition::Default);
    SetBorderStyle(TFormBorderStyle::Sizeable);
    // The scroll bars that ZoomStep, the keys and dragging move are the form's own.
    SetAutoScroll(true);
    Font().SetName("ＭＳ Ｐゴシック");
    Font().SetCharset(SHIFTJIS_CHARSET);
    Font().SetHeight(-12);
    // FormShow checks the 100 % item, so no zoom item is checked until the window is first shown.
    OnShow = Bind(this, &TViewWindow::FormShow);
    OnClose = Bind(this, &TViewWindow::FormClose);
    OnKeyDown = Bind(this, &TViewWindow::FormKeyDown);
    OnMouseWheel = Bind(this, &TViewWindow::FormMouseWheel);

    // In the order the menu shows them.
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    popMnu_exit = NewMenuItem("popMnu_exit", "閉じる", Bind(this, &TViewWindow::popMnu_exitClick));
    popMnu_separate = NewMenuItem("popMnu_separate", "-", nullptr);
    popMnu_view25 = NewZoomItem("popMnu_view25", 25, Bind(this, &TViewWindow::popMnu_view25Click));
    popMnu_view50 = NewZoomItem("popMnu_view50", 50, Bind(this, &TViewWindow::popMnu_view50Click));
    popMnu_view75 = NewZoomItem("popMnu_view75", 75, Bind(this, &TViewWindow::popMnu_view75Click));
    popMnu_view100 =
        NewZoomItem("popMnu_view100", 100, Bind(this, &TViewWindow::popMnu_view100Click));
    popMnu_view150 =
        NewZoomItem("popMnu_view150", 150, Bind(this, &TViewWindow::popMnu_view150Click));
    popMnu_view200 =
        NewZoomItem("popMnu_view200", 200, Bind(this, &TViewWindow::popMnu_view200Click));

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    // Holds only until ShowPicture or ShowAhead gives the image the picture's size.
    Image1->SetBounds(0, 0, 442, 273);
    // SetZoom changes nothing but the image's bounds; stretching is what scales the picture to
    // them.
    Image1->SetStretch(true);
    Image1->SetPopupMenu(PopupMenu1);
    Image1->OnDblClick = Bind(this, &TViewWindow::Image1DblClick);
    Image1->OnMouseDown = Bind(this, &TViewWindow::Image1MouseDown);
    Image1->OnMouseMove = Bind(this, &TViewWindow::Image1MouseMove);
    Image1->OnMouseUp = Bind(this, &TViewWindow::Image1MouseUp);
    Image1->SetParent(this);
}
