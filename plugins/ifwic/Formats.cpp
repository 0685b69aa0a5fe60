/*
 * Recognises a picture by comparing its first bytes with a table of signatures, and gives the
 * matching file masks as one string. A compile-time check keeps each signature within
 * kSignatureBytes, the head size that callers share.
 */
#include "Formats.h"

#include <string_view>

namespace {

using namespace std::string_view_literals;

// What WIC decodes on every system, except bitmaps, which the host reads itself.
constexpr std::string_view kSignatures[] = {
    "\xFF\xD8\xFF"sv,      // JPEG
    "\x89PNG\r\n\x1A\n"sv, // PNG
    "GIF87a"sv,            // GIF
    "GIF89a"sv,            // GIF
    "II*\0"sv,             // TIFF, little-endian
    "MM\0*"sv,             // TIFF, big-endian
};

constexpr bool signaturesFitTheHead() {
    for (const std::string_view signature : kSignatures) {
        if (signature.size() > kSignatureBytes) {
            return false;
        }
    }
    return true;
}
static_assert(signaturesFitTheHead(), "kSignatureBytes must hold the longest signature");

constexpr const char* kFileMasks = "*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.gif;*.tif;*.tiff";

} // namespace

bool hasKnownSignature(const unsigned char* head, std::size_t size) {
    const std::string_view start(reinterpret_cast<const char*>(head), size);
    for (const std::string_view signature : kSignatures) {
        // substr stops at the end of a short head, so two bytes cannot equal a three-byte
        // signature and nothing past size is read.
        if (start.substr(0, signature.size()) == signature) {
            return true;
        }
    }
    return false;
}

const char* knownFileMasks() {
    return kFileMasks;
}
