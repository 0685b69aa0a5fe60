/*
 * Answers the host's numbered questions about the plug-in with a fixed text, copying as much of it
 * as fits the host's buffer.
 */
#include "PluginInfo.h"
#include "Formats.h"

#include <algorithm>
#include <cstring>

namespace {

const char* pluginInfoText(int number) {
    switch (number) {
    case 0:
        return "00IN";
    case 1:
        return "ifwic.spi " IFWIC_VERSION " WIC picture reader (C) Tessaline developers";
    case 2:
        return knownFileMasks();
    case 3:
        return "JPEG/PNG/GIF/TIFF pictures (WIC)";
    default:
        return nullptr;
    }
}

} // namespace

int copyPluginInfo(int number, char* buf, int buflen) {
    const char* text = pluginInfoText(number);
    if (!text || !buf || buflen <= 0) {
        return 0;
    }
    // One byte stays free for the terminator: with a buflen of 4, "00IN" becomes "00I" and 3 is
    // returned.
    const std::size_t length = std::min(std::strlen(text), static_cast<std::size_t>(buflen - 1));
    std::memcpy(buf, text, length);
    buf[length] = '\0';
    return static_cast<int>(length);
}
