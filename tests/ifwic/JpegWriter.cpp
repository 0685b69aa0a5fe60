/*
 * Encodes a test picture as a JPEG in memory with libjpeg. writeJpeg asks spaceOf which colour
 * spaces to use, sets the options, then converts one row at a time with putPixel and hands it to
 * the encoder. spaceOf and putPixel must agree on the bytes per pixel, since the first sizes the
 * row buffer and the second fills it.
 */
#include "JpegWriter.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

using Colours = JpegCoding::Colours;

struct Space {
    J_COLOR_SPACE input;
    J_COLOR_SPACE stored;
    int components;
};

Space spaceOf(Colours colours) {
    switch (colours) {
    case Colours::Grey:
        return {JCS_GRAYSCALE, JCS_GRAYSCALE, 1};
    case Colours::Cmyk:
    case Colours::CmykInverted:
        return {JCS_CMYK, JCS_CMYK, 4};
    case Colours::Ycck:
        return {JCS_CMYK, JCS_YCCK, 4};
    case Colours::YCbCr:
        break;
    }
    return {JCS_RGB, JCS_YCbCr, 3};
}

// The weights add up to 1000 and the 500 rounds to nearest: 200, 60, 40 gives 99580 + 500, so 100
// and not 99.
BYTE greyOf(const Rgba& colour) {
    return static_cast<BYTE>((colour.r * 299 + colour.g * 587 + colour.b * 114 + 500) / 1000);
}

void putPixel(const Rgba& colour, Colours colours, BYTE* out) {
    switch (colours) {
    case Colours::Grey:
        out[0] = greyOf(colour);
        return;
    case Colours::Cmyk:
        out[0] = static_cast<BYTE>(255 - colour.r);
        out[1] = static_cast<BYTE>(255 - colour.g);
        out[2] = static_cast<BYTE>(255 - colour.b);
        out[3] = 0;
        return;
    case Colours::CmykInverted:
    case Colours::Ycck:
        // An ink is 255 minus its channel, so the inverted ink is the channel itself and no black
        // becomes 255.
        out[0] = colour.r;
        out[1] = colour.g;
        out[2] = colour.b;
        out[3] = 255;
        return;
    case Colours::YCbCr:
        break;
    }
    out[0] = colour.r;
    out[1] = colour.g;
    out[2] = colour.b;
}

} // namespace

std::vector<BYTE> writeJpeg(const TestPicture& picture, const JpegCoding& coding) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);

    const Space space = spaceOf(coding.colours);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = space.components;
    cinfo.in_color_space = space.input;
    // Reads in_color_space and resets the coding options, so they are set after it.
    // jpeg_set_colorspace in turn sets the Adobe flag, which is why the flag is overridden only
    // later.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, space.stored);
    // Without the Adobe marker a reader takes the inks as they stand.
    cinfo.write_Adobe_marker = coding.colours != Colours::Cmyk && space.components == 4;
    jpeg_set_quality(&cinfo, coding.quality, TRUE);
    if (coding.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = coding.arithmetic;
    cinfo.restart_in_rows = static_cast<int>(coding.restartRows);
    jpeg_start_compress(&cinfo, TRUE);
    // Extra markers have to go between jpeg_start_compress and the first scanline.
    if (!coding.app1.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, coding.app1.data(),
                          static_cast<unsigned>(coding.app1.size()));

    std::vector<BYTE> row(std::size_t{picture.width} * space.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (UINT x = 0; x < picture.width; ++x)
            putPixel(picture.at(x, cinfo.next_scanline), coding.colours,
                     row.data() + std::size_t{x} * space.components);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // buffer and size are final only after jpeg_finish_compress. Destroying the encoder does not
    // free the buffer, so it is copied and freed here.
    std::vector<BYTE> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}
