#include "OrgView.h"

TViewWindow::TViewWindow(TComponent* owner) : TForm(owner) {
    LoadForm([this] { DescribeForm(); });
}

void TViewWindow::ShowPicture(const TBitmap& picture, const std::wstring& caption) {
    Image1->SetHeight(picture.Height());
    PictureHeight = picture.Height();
    Image1->SetWidth(picture.Width());
    PictureWidth = picture.Width();
    Image1->SetPicture(picture);
    SetCaption(caption);
    SetWindowLongA(Handle(), GWL_HWNDPARENT, 0);
    Show();
}

void TViewWindow::FitWindow() {
    // Each change of the client size may show or hide a scroll bar, which
    // changes the other side's client size: the height is set again.
    SetClientHeight(Image1->Height());
    SetClientWidth(Image1->Width());
    SetClientHeight(Image1->Height());
    RECT workArea{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    const int limitHeight = workArea.bottom - workArea.top;
    const int limitWidth = workArea.right - workArea.left;
    if (Height() >= limitHeight)
        SetHeight(limitHeight);
    if (Width() >= limitWidth)
        SetWidth(limitWidth);
}

// Always from the picture's own size, so that zooms do not add up.
void TViewWindow::SetZoom(int percent) {
    Image1->SetHeight(PictureHeight * percent / 100);
    Image1->SetWidth(PictureWidth * percent / 100);
    FitWindow();
}

void TViewWindow::FormShow(TObject*) {
    popMnu_view100->SetChecked(true);
    FitWindow();
}

void TViewWindow::FormClose(TObject*, TCloseAction& action) {
    action = TCloseAction::Free;
}

namespace {
// The keys that scroll the picture, as the scroll bars' own requests.
const struct {
    WORD key;
    TScrollBarKind bar;
    WORD code;
} ScrollKeys[] = {
    {VK_UP, TScrollBarKind::Vertical, SB_LINEUP},
    {VK_DOWN, TScrollBarKind::Vertical, SB_LINEDOWN},
    {VK_LEFT, TScrollBarKind::Horizontal, SB_LINELEFT},
    {VK_RIGHT, TScrollBarKind::Horizontal, SB_LINERIGHT},
    {VK_PRIOR, TScrollBarKind::Vertical, SB_PAGEUP},
    {VK_NEXT, TScrollBarKind::Vertical, SB_PAGEDOWN},
    {VK_HOME, TScrollBarKind::Horizontal, SB_LEFT},
    {VK_HOME, TScrollBarKind::Vertical, SB_TOP},
    {VK_END, TScrollBarKind::Horizontal, SB_RIGHT},
    {VK_END, TScrollBarKind::Vertical, SB_BOTTOM},
};
} // namespace

// Esc closes the window, as in a dialog.
void TViewWindow::FormKeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_ESCAPE) {
        Close();
        key = 0;
        return;
    }
    bool scrolled = false;
    for (const auto& scroll : ScrollKeys) {
        if (scroll.key != key)
            continue;
        TControlScrollBar& bar =
            scroll.bar == TScrollBarKind::Horizontal ? HorzScrollBar() : VertScrollBar();
        bar.ScrollMessage(scroll.code);
        scrolled = true;
    }
    if (scrolled)
        key = 0;
}

void TViewWindow::Image1DblClick(TObject*) {
    FitWindow();
}

void TViewWindow::ZoomItemClick(TMenuItem* item) {
    SetZoom(item->Tag());
    item->SetChecked(true);
}

void TViewWindow::popMnu_view25Click(TObject*) {
    ZoomItemClick(popMnu_view25);
}

void TViewWindow::popMnu_view50Click(TObject*) {
    ZoomItemClick(popMnu_view50);
}

void TViewWindow::popMnu_view75Click(TObject*) {
    ZoomItemClick(popMnu_view75);
}

void TViewWindow::popMnu_view100Click(TObject*) {
    ZoomItemClick(popMnu_view100);
}

void TViewWindow::popMnu_view150Click(TObject*) {
    ZoomItemClick(popMnu_view150);
}

void TViewWindow::popMnu_view200Click(TObject*) {
    ZoomItemClick(popMnu_view200);
}

void TViewWindow::popMnu_exitClick(TObject*) {
    Close();
}
