#pragma once

// TIFF structures and Exif blocks as cameras write them, and as damaged ones
// lie, for the tests of the orientation reader and to seed its fuzzer. Plain
// C++ without Windows.

#include <cstdint>
#include <vector>

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type; // 3: SHORT, 4: LONG
    std::uint32_t count;
    std::uint32_t value; // a SHORT stands in the field's first two bytes
};

struct TiffLayout {
    bool bigEndian = false;
    std::uint32_t directoryOffset = 8; // where the header says the first directory is
    std::vector<TiffEntry> entries;
    // The directory's count of entries, when it is not their number.
    int claimedEntries = -1;
};

// The header, then the first directory right after it, whatever the header
// claims.
std::vector<unsigned char> MakeTiffStructure(const TiffLayout& layout);
// A camera's first directory: width, height, Orientation and a date.
TiffLayout CameraDirectory(int orientation, bool bigEndian = false);
// The body of an APP1 segment: "Exif\0\0" and the TIFF structure.
std::vector<unsigned char> MakeExifBody(const std::vector<unsigned char>& tiff);

struct ExifSample {
    const char* name;
    TiffLayout layout;
    int orientation; // what a reader should find in it
};
// Honest ones of every orientation and both byte orders, and liars.
std::vector<ExifSample> ExifSamples();
