#include "comctrls/StatusBar.h"
#include "sysutils/SysUtils.h"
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
    return AnsiForDisplay(text_);
}

void TStatusPanel::SetText(const std::wstring& text) {
    text_ = text;
    bar_.UpdateText(*this);
}

void TStatusPanel::SetText(const std::string& text) {
    SetText(AnsiToWide(text));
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

void TStatusBar::UpdateParts() {
    if (!HandleAllocated())
        return;
    std::vector<int> edges;
    int edge = 0;
    for (const auto& panel : panels_)
        edges.push_back(edge += panel->Width());
    // The last panel reaches to the right end.
    if (!edges.empty())
        edges.back() = -1;
    Perform(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (const auto& panel : panels_)
        UpdateText(*panel);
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
