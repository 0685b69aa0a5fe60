// libFuzzer target for the orientation reader: whatever the bytes, as a JPEG
// file or a TIFF structure, it reads none outside them and answers 1 to 8.
#include "ExifOrientation.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void RequireOrientation(int orientation) {
    if (orientation < 1 || orientation > 8) {
        std::fprintf(stderr, "The orientation reader answered %d\n", orientation);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RequireOrientation(jpegOrientation(data, size));
    RequireOrientation(tiffOrientation(data, size));
    return 0;
}
