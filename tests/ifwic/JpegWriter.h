#pragma once

#include "TestPicture.h"

#include <vector>

// How writeJpeg codes a picture, with libjpeg-turbo's encoder.
struct JpegCoding {
    enum class Colours { YCbCr, Grey, Cmyk, CmykInverted, Ycck };
    Colours colours = Colours::YCbCr;
    bool progressive = false;
    bool arithmetic = false;
    unsigned restartRows = 0; // a restart marker every so many MCU rows; 0: none
    int quality = 95;
    // The body of an APP1 segment (an Exif block) written after SOI; none when empty.
    std::vector<BYTE> app1;
};

// CMYK inks a colour's RGB turns into: no black, each ink the light it takes away.
// CmykInverted and Ycck store them inverted behind an Adobe marker, as Photoshop does.
std::vector<BYTE> writeJpeg(const TestPicture& picture, const JpegCoding& coding = {});
