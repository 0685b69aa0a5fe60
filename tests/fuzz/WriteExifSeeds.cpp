// Writes each Exif sample as a TIFF structure and as the start of a JPEG
// file into a folder, to seed the fuzzer.
#include "ExifBlock.h"
#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool Write(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// SOI, APP1 with the block, and the start of a frame header.
std::vector<unsigned char> JpegStart(const std::vector<unsigned char>& body) {
    const std::size_t length = body.size() + 2;
    std::vector<unsigned char> jpeg = {0xFF,
                                       0xD8,
                                       0xFF,
                                       0xE1,
                                       static_cast<unsigned char>(length >> 8),
                                       static_cast<unsigned char>(length & 0xFF)};
    jpeg.insert(jpeg.end(), body.begin(), body.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01});
    return jpeg;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const ExifSample& sample : ExifSamples()) {
        const std::vector<unsigned char> tiff = MakeTiffStructure(sample.layout);
        const std::string stem = std::string(argv[1]) + "/" + sample.name;
        if (!Write(stem + ".tif", tiff) || !Write(stem + ".jpg", JpegStart(MakeExifBody(tiff)))) {
            std::fprintf(stderr, "cannot write %s\n", sample.name);
            return 1;
        }
    }
    return 0;
}
