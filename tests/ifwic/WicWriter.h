#pragma once

#include "TestPicture.h"

#include <wincodec.h>

#include <vector>

// Writes the pictures as the frames of one file with WIC's own encoder for the
// container, in one of the pixel formats 24bppBGR, 32bppBGRA, 8bppGray (from
// r) or 8bppIndexed (a palette of the pictures' colours, alpha included).
std::vector<BYTE> writeWithWic(REFGUID container, REFGUID pixelFormat,
                               const std::vector<TestPicture>& frames);
