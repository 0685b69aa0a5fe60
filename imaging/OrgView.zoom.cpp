// The viewer's zoom steps by the wheel and keys, panning by dragging the
// picture, and copying it.
#include "OrgView.h"
#include "clipbrd/Clipboard.h"
#include "graphics/Bitmap.h"
#include <algorithm>
#include <cmath>
#include <iterator>

// ZoomStep counts positions in this list, so the order must stay ascending and 100 % must stay at
// index 3.
std::vector<TMenuItem*> TViewWindow::ZoomItems() const {
    return {popMnu_view25,  popMnu_view50,  popMnu_view75,
            popMnu_view100, popMnu_view150, popMnu_view200};
}

// The picture's point at the client point stays there, as far as the window
// can scroll.
void TViewWindow::ZoomStep(int steps, TPoint client) {
    const std::vector<TMenuItem*> items = ZoomItems();
    const auto checked =
        std::find_if(items.begin(), items.end(), [](TMenuItem* item) { return item->Checked(); });
    // With no item checked the step starts from 100 %, the same default as Zoom's.
    const int from = checked == items.end() ? 3 : static_cast<int>(checked - items.begin());
    // Steps past either end stop there: one up from 200 % leaves the index at 5, and nothing is
    // redrawn.
    const int to = std::clamp(from + steps, 0, static_cast<int>(items.size()) - 1);
    if (to == from)
        return;
    const double scale = static_cast<double>(items[to]->Tag()) / items[from]->Tag();
    // Taken before the zoom changes, because ZoomItemClick resizes the image and the window, and
    // the bars may move with them. From 100 % to 150 %, client X 200 with the bar at 100 is image
    // point 300, which becomes 450; the bar then goes to 450 - 200 = 250.
    const double x = (client.X + HorzScrollBar().Position()) * scale;
    const double y = (client.Y + VertScrollBar().Position()) * scale;
    ZoomItemClick(items[to]);
    HorzScrollBar().SetPosition(static_cast<int>(std::lround(x)) - client.X);
    VertScrollBar().SetPosition(static_cast<int>(std::lround(y)) - client.Y);
}

void TViewWindow::FormMouseWheel(TObject*, TShiftState shift, int delta, TPoint position,
                                 bool& handled) {
    // Without Ctrl, handled is left as it came.
    if (!(shift & ssCtrl) || delta == 0)
        return;
    handled = true;
    POINT client{position.X, position.Y};
    // The wheel's position is in screen coordinates, while ZoomStep wants client ones.
    ScreenToClient(Handle(), &client);
    // One message is one step, however large its delta.
    ZoomStep(delta > 0 ? 1 : -1, TPoint{client.x, client.y});
}

// + and - of the main keys and of the number pad; the centre stays.
bool TViewWindow::ZoomKey(WORD key) {
    const WORD larger[] = {VK_ADD, VK_OEM_PLUS}, smaller[] = {VK_SUBTRACT, VK_OEM_MINUS};
    const int steps = std::find(std::begin(larger), std::end(larger), key) != std::end(larger) ? 1
                      : std::find(std::begin(smaller), std::end(smaller), key) != std::end(smaller)
                          ? -1
                          : 0;
    if (steps == 0)
        return false;
    ZoomStep(steps, TPoint{ClientWidth() / 2, ClientHeight() / 2});
    return true;
}

// ShowPicture uses this to apply the current zoom to a picture of another size.
int TViewWindow::Zoom() const {
    for (TMenuItem* item : ZoomItems())
        if (item->Checked())
            return item->Tag();
    return 100;
}

// A window shown ahead of its picture has none to copy yet.
void TViewWindow::CopyPicture() {
    if (Image1->Picture().Width() == 0)
        return;
    TBitmap copy;
    copy.Assign(Image1->Picture());
    Clipboard()->Assign(copy);
}

void TViewWindow::Image1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != TMouseButton::Left)
        return;
    // Screen coordinates, since the image itself moves as the bars scroll and a position relative
    // to it would shift during the drag.
    GetCursorPos(&panStart_);
    panOrigin_ = TPoint{HorzScrollBar().Position(), VertScrollBar().Position()};
    panning_ = true;
    // Capture keeps the moves and the button's release coming to the image when the pointer leaves
    // it.
    SetCapture(Image1->Handle());
}

// The picture follows the pointer.
void TViewWindow::Image1MouseMove(TObject*, TShiftState shift, int, int) {
    // The button is tested as well, so a drag whose release never arrived does not go on panning.
    if (!panning_ || !(shift & ssLeft))
        return;
    POINT cursor;
    GetCursorPos(&cursor);
    // Measured from the drag's start, so rounding or clamping does not add up: from a bar at 100,
    // moving 30 pixels right gives 70.
    HorzScrollBar().SetPosition(panOrigin_.X - (cursor.x - panStart_.x));
    VertScrollBar().SetPosition(panOrigin_.Y - (cursor.y - panStart_.y));
}

void TViewWindow::Image1MouseUp(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != TMouseButton::Left || !panning_)
        return;
    panning_ = false;
    ReleaseCapture();
}
