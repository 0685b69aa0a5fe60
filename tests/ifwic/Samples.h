#pragma once

#include "TestPicture.h"

// Opaque colours that differ from pixel to pixel; the odd width needs row padding.
TestPicture colourful(UINT width = 7, UINT height = 5);
// colourful with alpha 255, 0, 128 and 64 in turn.
TestPicture translucent();
// colourful in grey.
TestPicture greys();
// Four solid quadrants of JPEG's 16 x 16 blocks, which lossy coding keeps
// close to their colours; the progressive fixture shows the same picture.
TestPicture quadrants(bool grey = false);
// Solid 16 x 16 blocks, columns x rows of them, each of another colour.
TestPicture blocks(UINT columns, UINT rows);
