#pragma once

// The Orientation tag (274) of Exif and TIFF: how the stored pixels turn to
// show the picture as the camera meant it. Plain C++ without Windows, so that
// it is fuzzed natively; it trusts nothing it reads: an offset outside the
// bytes, a wrong type or count, or a value out of range means "as stored".

#include <cstddef>
#include <cstdint>
#include <functional>

// 1 as stored, 2 mirrored left to right, 3 turned half round, 4 mirrored top
// to bottom, 5 mirrored along the main diagonal, 6 turned a quarter
// clockwise, 7 mirrored along the other diagonal, 8 turned a quarter
// anticlockwise.
constexpr int kAsStored = 1;

// Reads size bytes from offset of a TIFF structure into `into`; false when
// they are not all there.
using TiffBytes = std::function<bool(std::uint32_t offset, std::size_t size, unsigned char* into)>;

// The Orientation of a TIFF structure's first directory.
int tiffOrientation(const TiffBytes& read);
int tiffOrientation(const unsigned char* tiff, std::size_t size);
// The Orientation in a JPEG file's first Exif block (APP1 "Exif\0\0") before
// its first scan.
int jpegOrientation(const unsigned char* jpeg, std::size_t size);
// Whether an orientation makes rows of the stored picture into columns.
bool turnsSideways(int orientation);
