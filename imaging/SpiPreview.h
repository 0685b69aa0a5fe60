#pragma once

#include "Spi.h"
#include "SpiPicture.h"
#include <string>

// For a thumbnail that fits a cell of cellWidth x cellHeight: the plug-in's
// preview of the file, taken when it has the whole picture's proportions and
// at least the thumbnail's size (some plug-ins answer with an embedded
// thumbnail of another crop, or a small one). whole receives the whole
// picture's description, from which the thumbnail's texts and rectangle come.
// False, the preview holding nothing, when the whole picture is to be decoded
// instead; the plug-in's LastFault then says whether that is worth trying.
bool DecodePreview(TSpi& spi, const std::wstring& fileName, int cellWidth, int cellHeight,
                   TSpiPicture& preview, TSpi::PictureInfo& whole);

// Whether a preview of previewWidth x previewHeight serves for the thumbnail
// of a whole picture of wholeWidth x wholeHeight in such a cell.
bool PreviewServes(long previewWidth, long previewHeight, long wholeWidth, long wholeHeight,
                   int cellWidth, int cellHeight);
