#pragma once

#include <windows.h>

class TBitmap;

// The system clipboard, as one object of the program (Clipboard()).
class TClipboard {
public:
    TClipboard() = default;
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;
    ~TClipboard();

    // Empties the clipboard and puts the picture on it in the standard
    // bitmap format (a device-independent bitmap, which the system also
    // offers as a plain bitmap), with its palette when it has one. An empty
    // picture is refused, and a clipboard that cannot be opened raises
    // EOSError; either leaves the clipboard as it was.
    void Assign(TBitmap& picture);

private:
    // The window that owns what the program puts on the clipboard.
    HWND Owner();

    HWND owner_ = nullptr;
};

TClipboard* Clipboard();
