#pragma once

#include "comobj/ComPtr.h"

#include <wincodec.h>

#include <string>

// Where GetPictureInfo and GetPicture find the picture: a file name and the
// offset of the picture in it, or the whole file's image in memory and its size.
struct PictureSource {
    LPCSTR buf;
    long len;
    unsigned int flag;
};

// The host's ANSI file name as Windows reads it.
std::wstring wideFileName(LPCSTR name);

// A WIC stream over the picture, positioned at its first byte.
TComPtr<IWICStream> openPictureStream(IWICImagingFactory* factory, const PictureSource& source);
