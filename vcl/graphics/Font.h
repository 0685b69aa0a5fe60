#pragma once

#include <functional>
#include <string>
#include <windows.h>

// A logical font; the GDI font is made when first asked for and remade after a change.
class TFont {
public:
    TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    ~TFont();

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    // Negative: character height in pixels; positive: cell height.
    int Height() const { return height_; }
    void SetHeight(int height);
    BYTE Charset() const { return charset_; }
    void SetCharset(BYTE charset);
    void Assign(const TFont& source);

    HFONT Handle();

    // Raised after every change, so that the control using the font can follow.
    std::function<void()> OnChange;

private:
    void Changed();

    std::string name_;
    int height_;
    BYTE charset_;
    HFONT handle_ = nullptr;
};
