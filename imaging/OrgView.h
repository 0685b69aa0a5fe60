#pragma once

#include "extctrls/Image.h"
#include "forms/Form.h"
#include "menus/PopupMenu.h"
#include <vector>

// A window of its own for one picture, at a zoom step of 25 % to 200 %
// chosen from its right-click menu. It fits itself to the picture within the
// work area, scrolls what does not fit, and frees itself when closed.
class TViewWindow : public TForm {
public:
    explicit TViewWindow(TComponent* owner);

    TImage* Image1;
    TPopupMenu* PopupMenu1;
    TMenuItem* popMnu_view50;
    TMenuItem* popMnu_view25;
    TMenuItem* popMnu_view75;
    TMenuItem* popMnu_view100;
    TMenuItem* popMnu_view150;
    TMenuItem* popMnu_view200;
    TMenuItem* popMnu_separate;
    TMenuItem* popMnu_exit;

    // The picture's size at 100 %.
    int PictureHeight = 0;
    int PictureWidth = 0;

    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void Image1DblClick(TObject* sender);
    void popMnu_view25Click(TObject* sender);
    void popMnu_view50Click(TObject* sender);
    void popMnu_view75Click(TObject* sender);
    void popMnu_view100Click(TObject* sender);
    void popMnu_view150Click(TObject* sender);
    void popMnu_view200Click(TObject* sender);
    void popMnu_exitClick(TObject* sender);
    // Ctrl and the wheel step through the zoom items.
    void FormMouseWheel(TObject* sender, TShiftState shift, int delta, TPoint position,
                        bool& handled);
    // Dragging with the left button pans the picture.
    void Image1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Image1MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void Image1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    // Shows the picture under the caption in an unowned window of its own,
    // which other windows may cover whichever window owns the object. The
    // window takes the picture over and leaves the bitmap empty. Shown ahead,
    // the window keeps its zoom, and fits itself again only to a picture of
    // another size than it was told.
    void ShowPicture(TBitmap& picture, const std::wstring& caption);
    // Shows the window as ShowPicture would for a picture of this size still
    // being read, once the thread runs its messages (as it does while a
    // plug-in decodes), so that the two overlap; until its picture comes the
    // window shows none. False, showing nothing, for a size no picture has.
    bool ShowAhead(int width, int height, const std::wstring& caption);
    // The client area to the image's size, the window within the work area.
    void FitWindow();
    // The image at this percentage of the picture's size, and the window fitted to it.
    void SetZoom(int percent);

protected:
    bool WndProc(TMessage& message) override;

private:
    // The form's description, kept in OrgView.form.cpp.
    void DescribeForm();
    TMenuItem* NewMenuItem(const char* name, const char* caption, TNotifyEvent onClick);
    TMenuItem* NewZoomItem(const char* name, int percent, TNotifyEvent onClick);
    void ZoomItemClick(TMenuItem* item);
    // The zoom items from the smallest to the largest.
    std::vector<TMenuItem*> ZoomItems() const;
    // Steps through the zoom items; the picture's point at the client point stays there.
    void ZoomStep(int steps, TPoint client);
    bool ZoomKey(WORD key);
    // The checked zoom item's percentage.
    int Zoom() const;
    void ShowFirst();
    void CopyPicture();

    // While the window is first shown.
    bool showing_ = false;
    bool panning_ = false;
    POINT panStart_{};
    TPoint panOrigin_;
};
