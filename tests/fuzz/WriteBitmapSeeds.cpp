// Writes one bitmap file of each sample kind into a folder, to seed the fuzzer.
#include "BitmapSamples.h"
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const BitmapSample& sample : BitmapSampleKinds()) {
        const std::vector<unsigned char> file = MakeBitmapFile(sample);
        std::ofstream out(std::string(argv[1]) + "/" + sample.Name + ".bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", sample.Name.c_str());
            return 1;
        }
    }
    return 0;
}
