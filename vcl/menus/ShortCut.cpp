/*
 * Packs a key and its shift keys into one number and turns that number into menu text.
 */
#include "menus/ShortCut.h"

namespace {
// The low byte holds the virtual key; the flags start above it, at 0x2000.
const TShortCut KeyMask = 0x00FF;

std::string KeyName(WORD key) {
    if (key >= VK_F1 && key <= VK_F24)
        return "F" + std::to_string(key - VK_F1 + 1);
    // The virtual key codes of digits and letters equal their ASCII codes.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key));
    switch (key) {
    case VK_RETURN:
        return "Enter";
    case VK_DELETE:
        return "Del";
    case VK_BACK:
        return "BkSp";
    case VK_ESCAPE:
        return "Esc";
    case VK_INSERT:
        return "Ins";
    case VK_UP:
        return "Up";
    case VK_DOWN:
        return "Down";
    case VK_LEFT:
        return "Left";
    case VK_RIGHT:
        return "Right";
    default:
        return "";
    }
}
} // namespace

TShortCut ShortCut(WORD key, TShiftState shift) {
    // The mask keeps a key from setting flag bits. Ctrl with C gives 0x43 | 0x4000 = 0x4043.
    TShortCut shortCut = key & KeyMask;
    if (shift & ssShift)
        shortCut |= scShift;
    if (shift & ssCtrl)
        shortCut |= scCtrl;
    if (shift & ssAlt)
        shortCut |= scAlt;
    return shortCut;
}

std::string ShortCutToText(TShortCut shortCut) {
    const std::string key = KeyName(static_cast<WORD>(shortCut & KeyMask));
    // Without a key name there is no text, not even "Ctrl+"; scNone ends here too.
    if (key.empty())
        return "";
    std::string text;
    if (shortCut & scCtrl)
        text += "Ctrl+";
    if (shortCut & scShift)
        text += "Shift+";
    if (shortCut & scAlt)
        text += "Alt+";
    return text + key;
}
