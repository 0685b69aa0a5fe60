#pragma once

#include "TestPicture.h"

#include <vector>

// Writes the pictures as the frames of a GIF89a file, which WIC's encoder
// cannot mark transparent. One global palette holds every colour (at most 256);
// pixels with alpha 0, all of one colour, become its transparent entry.
// The image data is LZW of literal codes only.
std::vector<BYTE> writeGif(const std::vector<TestPicture>& frames);
