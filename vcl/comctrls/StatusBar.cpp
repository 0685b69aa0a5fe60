#include "comctrls/StatusBar.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <commctrl.h>

void TStatusPanel::SetWidth(int width) {
    width_ = width;
    bar_.UpdateParts();
}

void TStatusPanel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    bar_.UpdateText(*this);
}

std::string TStatusPanel::Text() const {
    return WideToText(text_);
}

void TStatusPanel::SetText(const std::wstring& text) {
    text_ = text;
    bar_.TextChanged(*this);
}

void TStatusPanel::SetText(const std::string& text) {
    SetText(TextToWide(text));
}

TStatusBar::TStatusBar(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 200, 19);
    SetAlign(TAlign::Bottom);
}

TStatusPanel* TStatusBar::AddPanel() {
    panels_.push_back(std::make_unique<TStatusPanel>(*this));
    UpdateParts();
    return panels_.back().get();
}

void TStatusBar::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.SystemClass = STATUSCLASSNAMEA;
    // Placed by its alignment, not by the control itself.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | SBARS_SIZEGRIP;
}

void TStatusBar::CreateWnd() {
    TControl::CreateWnd();
    UpdateParts();
}

// A panel is as wide as it was made, or as its text needs when that is more:
// a right-aligned text cut short loses its start and reads as another number.
// Where the bar is too narrow for all, left-aligned texts give up their ends.
std::vector<int> TStatusBar::PartEdges() {
    int borders[3] = {};
    Perform(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // Each side of a text: the part's edge and the bar's inset of the text.
    const int sides = 2 * (1 + 3);
    std::vector<int> widths;
    int excess = -ClientRect().Width();
    for (const auto& panel : panels_) {
        const int text = panel->WideText().empty() ? 0 : TextWidth(panel->WideText()) + sides;
        widths.push_back(std::max(panel->Width(), text + borders[2]));
        excess += widths.back();
    }
    for (size_t i = 0; i < panels_.size() && excess > 0; ++i)
        if (panels_[i]->Alignment() == TAlignment::LeftJustify) {
            const int given = std::min(excess, widths[i] - panels_[i]->Width());
            widths[i] -= given;
            excess -= given;
        }
    std::vector<int> edges;
    int edge = 0;
    for (int width : widths)
        edges.push_back(edge += width);
    // The last panel reaches to the right end.
    if (!edges.empty())
        edges.back() = -1;
    return edges;
}

int TStatusBar::TextWidth(const std::wstring& text) {
    const HDC dc = GetDC(Handle());
    if (!dc)
        return 0;
    const auto font = reinterpret_cast<HFONT>(Perform(WM_GETFONT));
    const HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(Handle(), dc);
    return size.cx;
}

void TStatusBar::UpdateParts() {
    if (!HandleAllocated())
        return;
    edges_ = PartEdges();
    Perform(SB_SETPARTS, edges_.size(), reinterpret_cast<LPARAM>(edges_.data()));
    for (const auto& panel : panels_)
        UpdateText(*panel);
}

void TStatusBar::Resize() {
    TControl::Resize();
    UpdateParts();
}

void TStatusBar::TextChanged(const TStatusPanel& panel) {
    if (!HandleAllocated())
        return;
    if (PartEdges() != edges_)
        UpdateParts();
    else
        UpdateText(panel);
}

void TStatusBar::UpdateText(const TStatusPanel& panel) {
    if (!HandleAllocated())
        return;
    int index = 0;
    while (panels_[index].get() != &panel)
        ++index;
    // Tabs before a status bar text centre it (one) or right-align it (two).
    std::wstring text = panel.WideText();
    if (panel.Alignment() == TAlignment::Center)
        text = L"\t" + text;
    else if (panel.Alignment() == TAlignment::RightJustify)
        text = L"\t\t" + text;
    Perform(SB_SETTEXTW, index, reinterpret_cast<LPARAM>(text.c_str()));
}
