#pragma once

/* JPEG decoding with libjpeg-turbo, in C: libjpeg ends a decode that meets
   an error with longjmp, which must cross no C++ frame. Nothing here calls
   back into code that could throw. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum JpegStatus {
    JPEG_DONE,   /* all rows delivered */
    JPEG_BROKEN, /* not a JPEG libjpeg can read, or broken before any row */
    JPEG_NO_MEMORY,
    JPEG_STOPPED /* the sink asked to stop */
};

/* What the frame header and the markers before it say. */
struct JpegFacts {
    unsigned width;
    unsigned height;
    int components;  /* 1 grey, 3 colour, 4 CMYK or YCCK */
    int densityUnit; /* 0 none (an aspect ratio), 1 per inch, 2 per centimetre */
    unsigned xDensity;
    unsigned yDensity;
};

/* Where the decoded rows go, top row first, each of width pixels of blue,
   green and red. start tells the size of the (scaled) picture before the
   first row; a non-zero answer of either stops the decode. */
struct JpegRowSink {
    void* context;
    int (*start)(void* context, unsigned width, unsigned height);
    int (*row)(void* context, unsigned y, const unsigned char* bgr);
};

enum JpegStatus jpegReadFacts(const unsigned char* data, size_t size, struct JpegFacts* facts);

/* Decodes the picture scaled by eighths / 8 (1 to 8); of a progressive
   file, scaled, only the scans that bring coefficients the scaled IDCT
   reads. A picture broken after some rows came out ends as JPEG_DONE with the
   rows that decoded (libjpeg itself fills a truncated scan with grey). */
enum JpegStatus jpegDecode(const unsigned char* data, size_t size, unsigned eighths,
                           const struct JpegRowSink* sink);

/* The width or height of a side decoded at eighths / 8, as libjpeg rounds it. */
unsigned jpegScaledSide(unsigned side, unsigned eighths);

#ifdef __cplusplus
}
#endif
