#pragma once

// The Susie import plug-in interface (API "00IN"), as host and plug-ins see it.
// Every function uses the Windows standard calling convention.

#include <windows.h>

#pragma pack(push, 1)
// Picture information: byte-packed, 26 bytes, little-endian.
struct SusiePictureInfo {
    long left;
    long top;
    long width;
    long height;
    WORD x_density;
    WORD y_density;
    short colorDepth;
    HLOCAL hInfo;
};
#pragma pack(pop)
static_assert(sizeof(SusiePictureInfo) == 26, "the interface fixes the record at 26 bytes");

// Results of IsSupported's neighbours: GetPictureInfo and GetPicture.
enum SusieResult : int {
    SPI_NO_FUNCTION = -1,     // not implemented
    SPI_SUCCESS = 0,
    SPI_ABORT = 1,            // the progress callback asked to stop
    SPI_NOT_SUPPORT = 2,      // not a format this plug-in reads
    SPI_OUT_OF_ORDER = 3,     // the data is broken
    SPI_NO_MEMORY = 4,
    SPI_MEMORY_ERROR = 5,
    SPI_FILE_READ_ERROR = 6,
    SPI_WINDOW_ERROR = 7,     // reserved
    SPI_OTHER_ERROR = 8,
};

// Low bits of the flag argument: where the input is.
enum : unsigned int {
    SPI_INPUT_FILE = 0,   // buf is a file name, len an offset into it
    SPI_INPUT_MEMORY = 1, // buf is the file's image in memory, len its size
    SPI_INPUT_MASK = 7,
};

// Called now and then while decoding; a non-zero answer aborts with SPI_ABORT.
typedef int(WINAPI* SusieProgressCallback)(int numerator, int denominator, long data);

typedef int(WINAPI* SusieGetPluginInfo)(int infono, LPSTR buf, int buflen);
// dw is a file handle when its high word is zero, else the address of the
// file's first 2 KB (zero-filled beyond the end of a shorter file).
typedef int(WINAPI* SusieIsSupported)(LPCSTR filename, DWORD_PTR dw);
typedef int(WINAPI* SusieGetPictureInfo)(LPCSTR buf, long len, unsigned int flag,
                                         SusiePictureInfo* info);
// On success *pHBInfo is a LocalAlloc block with a BITMAPINFO (header and
// colour table) and *pHBm one with the rows; the caller frees both.
typedef int(WINAPI* SusieGetPicture)(LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo,
                                     HLOCAL* pHBm, SusieProgressCallback progress, long data);
// Optional: a picture for a thumbnail, which may be smaller than the whole
// picture (of the same proportions or not); the same arguments and blocks.
typedef SusieGetPicture SusieGetPreview;
