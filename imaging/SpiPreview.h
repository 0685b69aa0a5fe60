#pragma once

#include "Spi.h"
#include "SpiPicture.h"
#include <string>

// For a thumbnail that fits a cell of cellWidth x cellHeight: whether the
// plug-in's preview serves, given the preview call's result and, from the
// same exchange, the plug-in's description of the whole picture (described,
// whole), from which the thumbnail's texts and rectangle come. It serves when
// it has the whole picture's proportions and at least the thumbnail's size
// (some plug-ins answer with an embedded thumbnail of another crop, or a
// small one); otherwise it is released, and the whole picture is to be
// decoded instead.
bool PreviewTaken(TSpiPicture& preview, int result, int described, const TSpi::PictureInfo& whole,
                  int cellWidth, int cellHeight);

// Whether a preview of previewWidth x previewHeight serves for the thumbnail
// of a whole picture of wholeWidth x wholeHeight in such a cell.
bool PreviewServes(long previewWidth, long previewHeight, long wholeWidth, long wholeHeight,
                   int cellWidth, int cellHeight);
