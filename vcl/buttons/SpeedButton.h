#pragma once

#include "controls/CustomControl.h"
#include <string>

// A toolbar button with a glyph. Buttons of one group (GroupIndex > 0) act as
// radio buttons; with AllowAllUp a click on the down button raises it.
class TSpeedButton : public TCustomControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;

    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int groupIndex);
    bool AllowAllUp() const { return allowAllUp_; }
    // Shared by the whole group, as it describes the group.
    void SetAllowAllUp(bool allowAllUp);
    bool Down() const { return down_; }
    void SetDown(bool down);
    // A 16-colour bitmap resource; its bottom-left pixel's colour is transparent.
    void SetGlyph(const std::string& resourceName);

    void Click() override;

protected:
    bool WndProc(TMessage& message) override;

private:
    template <class F> void ForEachInGroup(F action);
    void Paint(HDC dc, const RECT& area) override;
    void DrawGlyph(HDC dc, const RECT& face, int offset);
    bool CursorInside() const;

    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool pressed_ = false;
    HBITMAP glyph_ = nullptr;
};
