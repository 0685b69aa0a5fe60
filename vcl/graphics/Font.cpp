/*
 * Keeps a font's description and creates the GDI font from it on demand. A change drops the cached
 * handle and calls OnChange, during which the user can fetch the new font through Handle().
 */
#include "graphics/Font.h"
#include "classes/ScopeExit.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

// A negative height asks for character height rather than cell height.
TFont::TFont() : name_("MS Sans Serif"), height_(-11), charset_(DEFAULT_CHARSET) {}

TFont::~TFont() {
    if (handle_)
        DeleteObject(handle_);
}

void TFont::SetName(const std::string& name) {
    if (name != name_) {
        name_ = name;
        Changed();
    }
}

void TFont::SetHeight(int height) {
    if (height != height_) {
        height_ = height;
        Changed();
    }
}

void TFont::SetCharset(BYTE charset) {
    if (charset != charset_) {
        charset_ = charset;
        Changed();
    }
}

void TFont::Assign(const TFont& source) {
    if (&source == this)
        return;
    name_ = source.name_;
    height_ = source.height_;
    charset_ = source.charset_;
    // Called once after all three fields are copied, so OnChange never sees a half-copied font.
    Changed();
}

HFONT TFont::Handle() {
    if (!handle_) {
        LOGFONTW font{};
        font.lfHeight = height_;
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = charset_;
        font.lfQuality = DEFAULT_QUALITY;
        // Copies at most 31 characters; the zeroed structure supplies the terminator.
        TextToWide(name_).copy(font.lfFaceName, LF_FACESIZE - 1);
        handle_ = CreateFontIndirectW(&font);
        if (!handle_)
            RaiseLastOSError("CreateFontIndirect");
    }
    return handle_;
}

void TFont::Changed() {
    // The old font goes only once its user holds the new one.
    const TScopeExit deleteOld([old = std::exchange(handle_, nullptr)] {
        if (old)
            DeleteObject(old);
    });
    if (OnChange)
        OnChange();
}
