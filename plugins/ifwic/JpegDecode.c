#include "JpegDecode.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <jerror.h>

struct Failure {
    struct jpeg_error_mgr manager;
    jmp_buf escape;
};

static void escape(j_common_ptr cinfo) {
    struct Failure* failure = (struct Failure*)cinfo->err;
    longjmp(failure->escape, 1);
}

/* Warnings (corrupt data, a premature end) let the decode go on, silently. */
static void ignoreMessage(j_common_ptr cinfo, int level) {
    (void)cinfo;
    (void)level;
}

static enum JpegStatus failureStatus(const struct Failure* failure) {
    return failure->manager.msg_code == JERR_OUT_OF_MEMORY ? JPEG_NO_MEMORY : JPEG_BROKEN;
}

static void openDecoder(struct jpeg_decompress_struct* cinfo, struct Failure* failure,
                        const unsigned char* data, size_t size) {
    cinfo->err = jpeg_std_error(&failure->manager);
    failure->manager.error_exit = escape;
    failure->manager.emit_message = ignoreMessage;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
}

enum JpegStatus jpegReadFacts(const unsigned char* data, size_t size, struct JpegFacts* facts) {
    struct jpeg_decompress_struct cinfo;
    struct Failure failure;
    if (setjmp(failure.escape)) {
        jpeg_destroy_decompress(&cinfo);
        return failureStatus(&failure);
    }
    openDecoder(&cinfo, &failure, data, size);
    facts->width = cinfo.image_width;
    facts->height = cinfo.image_height;
    facts->components = cinfo.num_components;
    facts->densityUnit = cinfo.saw_JFIF_marker ? cinfo.density_unit : 0;
    facts->xDensity = cinfo.X_density;
    facts->yDensity = cinfo.Y_density;
    jpeg_destroy_decompress(&cinfo);
    return JPEG_DONE;
}

unsigned jpegScaledSide(unsigned side, unsigned eighths) {
    return (unsigned)(((unsigned long long)side * eighths + 7) / 8);
}

static unsigned char inkToLight(unsigned ink, unsigned black) {
    return (unsigned char)(((255 - ink) * (255 - black) + 127) / 255);
}

/* Photoshop, which writes the Adobe marker, stores CMYK inverted. */
static void cmykToBgr(const unsigned char* cmyk, unsigned char* bgr, unsigned width, int inverted) {
    unsigned x;
    for (x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned c = inverted ? 255u - cmyk[0] : cmyk[0];
        const unsigned m = inverted ? 255u - cmyk[1] : cmyk[1];
        const unsigned y = inverted ? 255u - cmyk[2] : cmyk[2];
        const unsigned k = inverted ? 255u - cmyk[3] : cmyk[3];
        bgr[0] = inkToLight(y, k);
        bgr[1] = inkToLight(m, k);
        bgr[2] = inkToLight(c, k);
    }
}

/* The rows of a started decompression; whether the sink stopped it. */
static int deliverRows(struct jpeg_decompress_struct* cinfo, const struct JpegRowSink* sink,
                       JSAMPROW decoded, unsigned char* bgr, volatile unsigned* delivered) {
    const int cmyk = cinfo->out_color_space == JCS_CMYK;
    while (cinfo->output_scanline < cinfo->output_height) {
        const unsigned y = cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &decoded, 1);
        if (cmyk)
            cmykToBgr(decoded, bgr, cinfo->output_width, cinfo->saw_Adobe_marker);
        if (sink->row(sink->context, y, cmyk ? bgr : decoded))
            return 1;
        *delivered = y + 1;
    }
    return 0;
}

/* The zigzag position of each coefficient, in natural order (row by row). */
static const unsigned char kZigzagOf[DCTSIZE2] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

/* Whether the component's scaled IDCT, which reads the coefficients of the
   block's top-left corner of its size, reads one of zigzag positions first
   to last; with first > last, whether one of them is not yet whole. */
static int readsCoefficients(const struct jpeg_decompress_struct* cinfo,
                             const jpeg_component_info* component, int first, int last) {
    const int size = component->DCT_scaled_size;
    int row, column;
    for (row = 0; row < size; ++row)
        for (column = 0; column < size; ++column) {
            const int k = kZigzagOf[row * DCTSIZE + column];
            if (first > last ? cinfo->coef_bits[component->component_index][k] != 0
                             : k >= first && k <= last)
                return 1;
        }
    return 0;
}

/* Whether the scan that has just started brings nothing the scaled output
   reads, and all of that is whole. */
static int scansNeededAreRead(const struct jpeg_decompress_struct* cinfo) {
    int i;
    for (i = 0; i < cinfo->comps_in_scan; ++i)
        if (readsCoefficients(cinfo, cinfo->cur_comp_info[i], cinfo->Ss, cinfo->Se))
            return 0;
    for (i = 0; i < cinfo->num_components; ++i)
        if (readsCoefficients(cinfo, &cinfo->comp_info[i], 1, 0))
            return 0;
    return 1;
}

/* Reads a progressive file's scans as far as a scaled output needs: its
   IDCT reads only the low coefficients. A scan's numbers apply from its
   start, so the scans before the one just started are those read. */
static void readScansNeeded(struct jpeg_decompress_struct* cinfo) {
    for (;;) {
        const int read = jpeg_consume_input(cinfo);
        if (read == JPEG_SUSPENDED || read == JPEG_REACHED_EOI)
            return;
        if (read == JPEG_REACHED_SOS && scansNeededAreRead(cinfo))
            return;
    }
}

enum JpegStatus jpegDecode(const unsigned char* data, size_t size, unsigned eighths,
                           const struct JpegRowSink* sink) {
    struct jpeg_decompress_struct cinfo;
    struct Failure failure;
    /* Changed after setjmp, read after longjmp: volatile. */
    unsigned char* volatile rows = NULL;
    volatile unsigned delivered = 0;
    int early;
    enum JpegStatus status;
    if (setjmp(failure.escape)) {
        jpeg_destroy_decompress(&cinfo);
        free(rows);
        return delivered > 0 ? JPEG_DONE : failureStatus(&failure);
    }
    openDecoder(&cinfo, &failure, data, size);
    cinfo.scale_num = eighths < 1 ? 1 : eighths > 8 ? 8 : eighths;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK
                                ? JCS_CMYK
                                : JCS_EXT_BGR;
    /* Chroma repeated rather than interpolated: faster, and it keeps each
       block's colour within the block, as Windows' decoder does. */
    cinfo.do_fancy_upsampling = FALSE;
    early = cinfo.progressive_mode && cinfo.scale_num < 8;
    if (early) {
        cinfo.buffered_image = TRUE;
        cinfo.do_block_smoothing = FALSE;
    }
    jpeg_start_decompress(&cinfo);
    if (early) {
        readScansNeeded(&cinfo);
        /* Short of the end, the scan before the one that has started, so
           that no more input is read. */
        jpeg_start_output(&cinfo, jpeg_input_complete(&cinfo) || cinfo.input_scan_number < 2
                                      ? cinfo.input_scan_number
                                      : cinfo.input_scan_number - 1);
    }
    if (sink->start(sink->context, cinfo.output_width, cinfo.output_height)) {
        jpeg_destroy_decompress(&cinfo);
        return JPEG_STOPPED;
    }
    /* The decoded row, and for CMYK its colours after it. */
    rows = malloc((size_t)cinfo.output_width * (cinfo.output_components + 3));
    if (!rows) {
        jpeg_destroy_decompress(&cinfo);
        return JPEG_NO_MEMORY;
    }
    status = deliverRows(&cinfo, sink, rows,
                         rows + (size_t)cinfo.output_width * cinfo.output_components, &delivered)
                 ? JPEG_STOPPED
                 : JPEG_DONE;
    /* A picture read only to the scans it needs is left unfinished. */
    if (status == JPEG_DONE && !early)
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    free(rows);
    return status;
}
