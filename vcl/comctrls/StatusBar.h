#pragma once

#include "controls/Control.h"
#include <memory>
#include <string>
#include <vector>

enum class TAlignment { LeftJustify, RightJustify, Center };

class TStatusBar;

// One part of a status bar, at least as wide as its text needs.
class TStatusPanel {
public:
    explicit TStatusPanel(TStatusBar& bar) : bar_(bar) {}
    int Width() const { return width_; }
    void SetWidth(int width);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    // The text exactly as the panel shows it.
    const std::wstring& WideText() const { return text_; }
    // The text as the program's text: "?" for what Shift-JIS lacks.
    std::string Text() const;
    void SetText(const std::wstring& text);
    void SetText(const std::string& text);

private:
    TStatusBar& bar_;
    int width_ = 50;
    TAlignment alignment_ = TAlignment::LeftJustify;
    std::wstring text_;
};

// A bar of panels along the bottom of a form.
class TStatusBar : public TControl {
public:
    explicit TStatusBar(TComponent* owner);

    TStatusPanel* AddPanel();
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    TStatusPanel* Panels(int index) const { return panels_.at(index).get(); }

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    // The room for the texts changes with the bar.
    void Resize() override;

private:
    friend class TStatusPanel;
    std::vector<int> PartEdges();
    int TextWidth(const std::wstring& text);
    void UpdateParts();
    void UpdateText(const TStatusPanel& panel);
    // A new text may need a wider panel.
    void TextChanged(const TStatusPanel& panel);

    std::vector<std::unique_ptr<TStatusPanel>> panels_;
    std::vector<int> edges_; // the right edges of the parts as last set
};
