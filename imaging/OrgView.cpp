#include "OrgView.h"
#include "classes/ScopeExit.h"
#include <algorithm>

TViewWindow::TViewWindow(TComponent* owner) : TForm(owner) {
    LoadForm([this] { DescribeForm(); });
}

namespace {
// Asks a window shown ahead to show itself.
const UINT WM_SHOWAHEAD = WM_APP + 1;
// The most pixels a picture may have, as a bitmap's check allows.
const long long LargestPicture = 64ll << 20;
} // namespace

void TViewWindow::ShowPicture(TBitmap& picture, const std::wstring& caption) {
    const bool sizeKnown = picture.Width() == PictureWidth && picture.Height() == PictureHeight;
    PictureHeight = picture.Height();
    PictureWidth = picture.Width();
    Image1->TakePicture(picture);
    // The caption of a window on the screen is painted again with its frame.
    if (WideText() != caption)
        SetCaption(caption);
    if (IsWindowVisible(Handle())) {
        if (!sizeKnown)
            SetZoom(Zoom());
        return;
    }
    Image1->SetBounds(Image1->Left(), Image1->Top(), PictureWidth, PictureHeight);
    SetWindowLongW(Handle(), GWL_HWNDPARENT, 0);
    ShowFirst();
}

bool TViewWindow::ShowAhead(int width, int height, const std::wstring& caption) {
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > LargestPicture)
        return false;
    PictureHeight = height;
    PictureWidth = width;
    Image1->SetBounds(Image1->Left(), Image1->Top(), PictureWidth, PictureHeight);
    SetCaption(caption);
    SetWindowLongW(Handle(), GWL_HWNDPARENT, 0);
    PostMessageW(Handle(), WM_SHOWAHEAD, 0, 0);
    return true;
}

void TViewWindow::ShowFirst() {
    showing_ = true;
    const TScopeExit shown([this] { showing_ = false; });
    Show();
}

// A window being shown has its whole frame painted once it is visible, so
// the frame is not painted for its activation before that: Wine paints a
// frame with themed scroll bars in tens of milliseconds.
bool TViewWindow::WndProc(TMessage& message) {
    if (message.Msg == WM_SHOWAHEAD) {
        if (IsWindowVisible(Handle()))
            return true;
        ShowFirst();
        return true;
    }
    if (message.Msg == WM_NCACTIVATE && showing_)
        message.LParam = -1;
    return TForm::WndProc(message);
}

// The client area the image's size, or the work area's size on a side the
// image exceeds, with room for the scroll bar the other side needs then.
// The size is set once: each resize of a large window costs the system
// tens of milliseconds.
void TViewWindow::FitWindow() {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, GetWindowLongW(Handle(), GWL_STYLE) & ~(WS_HSCROLL | WS_VSCROLL),
                       FALSE, GetWindowLongW(Handle(), GWL_EXSTYLE));
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const int limitWidth = workArea.right - workArea.left;
    const int limitHeight = workArea.bottom - workArea.top;
    int width = frame.right - frame.left + Image1->Width();
    int height = frame.bottom - frame.top + Image1->Height();
    if (height > limitHeight)
        width += GetSystemMetrics(SM_CXVSCROLL);
    if (width > limitWidth)
        height += GetSystemMetrics(SM_CYHSCROLL);
    SetBounds(Left(), Top(), std::min(width, limitWidth), std::min(height, limitHeight));
}

// Always from the picture's own size, so that zooms do not add up.
void TViewWindow::SetZoom(int percent) {
    Image1->SetBounds(Image1->Left(), Image1->Top(), PictureWidth * percent / 100,
                      PictureHeight * percent / 100);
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
void TViewWindow::FormKeyDown(TObject*, WORD& key, TShiftState shift) {
    if (key == VK_ESCAPE) {
        Close();
        key = 0;
        return;
    }
    if (key == 'C' && shift == ssCtrl) {
        CopyPicture();
        key = 0;
        return;
    }
    if (ZoomKey(key)) {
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
