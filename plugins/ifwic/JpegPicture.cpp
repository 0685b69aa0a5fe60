/*
 * Decodes a JPEG from memory into an oriented bitmap. The constructor loads the bytes and reads
 * the facts and the orientation; render then runs the C decoder, whose callbacks fill a RowTarget
 * that lives on render's stack. Exceptions cannot cross the C code, so RowTarget stores them as a
 * result code and render throws them again once the decoder has returned.
 */
#include "JpegPicture.h"
#include "ExifOrientation.h"
#include "SpiError.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

namespace {

// The thumbnail cell of the program's listing.
constexpr unsigned kCellSide = 96;
constexpr unsigned kRowsPerStep = 16;

SusieResult resultOf(JpegStatus status) {
    return status == JPEG_NO_MEMORY ? SPI_NO_MEMORY : SPI_OUT_OF_ORDER;
}

// Where libjpeg's rows go; it is C, so nothing thrown may reach it: a failure
// is kept here and ends the decode.
struct RowTarget {
    int orientation;
    Resolution dpi;
    const Progress& progress;
    std::optional<OrientedDib> dib;
    UINT height = 0;
    SusieResult failure = SPI_SUCCESS;

    // Runs one callback step and turns whatever it throws into a stored failure; the 1 returned
    // makes the decoder stop with JPEG_STOPPED.
    template <class Step> int attempt(Step step) noexcept {
        try {
            step();
            return 0;
        } catch (const SpiError& error) {
            failure = error.result();
        } catch (const std::bad_alloc&) {
            failure = SPI_NO_MEMORY;
        } catch (...) {
            failure = SPI_OTHER_ERROR;
        }
        return 1;
    }

    static int start(void* context, unsigned width, unsigned height) {
        auto* target = static_cast<RowTarget*>(context);
        return target->attempt([&] {
            target->height = height;
            target->progress.report(0, height);
            target->dib.emplace(width, height, target->orientation, target->dpi);
        });
    }
    static int row(void* context, unsigned y, const unsigned char* bgr) {
        auto* target = static_cast<RowTarget*>(context);
        return target->attempt([&] {
            target->dib->putRow(y, bgr);
            // Progress goes out after every sixteenth row and after the last: a height of 100
            // reports 16, 32 and so on to 96, then 100.
            if ((y + 1) % kRowsPerStep == 0 || y + 1 == target->height) {
                target->progress.report(y + 1, target->height);
            }
        });
    }
};

// The thumbnail's side for a picture side, the longer one fitted to the cell.
unsigned fittedSide(unsigned side, unsigned longer) {
    if (longer <= kCellSide) {
        return side;
    }
    // Rounds up, so a very narrow picture keeps a side of at least 1. For 1000 by 750 the sides
    // become 96 and 72. The product is 64 bits wide so that a large side cannot overflow it.
    return static_cast<unsigned>((static_cast<unsigned long long>(side) * kCellSide + longer - 1) /
                                 longer);
}

} // namespace

JpegPicture::JpegPicture(const PictureSource& source) : bytes_(source) {
    const JpegStatus status = jpegReadFacts(bytes_.data(), bytes_.size(), &facts_);
    if (status != JPEG_DONE) {
        throw SpiError(resultOf(status));
    }
    if (facts_.width == 0 || facts_.height == 0) {
        throw SpiError(SPI_OUT_OF_ORDER);
    }
    orientation_ = jpegOrientation(bytes_.data(), bytes_.size());
}

Resolution JpegPicture::resolution() const {
    // JFIF's unit 2 is dots per centimetre; 0 gives only an aspect ratio.
    switch (facts_.densityUnit) {
    case 1:
        return {double(facts_.xDensity), double(facts_.yDensity)};
    case 2:
        return {facts_.xDensity * 2.54, facts_.yDensity * 2.54};
    default:
        return {0, 0};
    }
}

DibBlocks JpegPicture::render(unsigned eighths, const Progress& progress) const {
    RowTarget target{orientation_, resolution(), progress};
    const JpegRowSink sink{&target, RowTarget::start, RowTarget::row};
    const JpegStatus status = jpegDecode(bytes_.data(), bytes_.size(), eighths, &sink);
    // Checked before the status, which says only that the sink stopped; resultOf would turn that
    // into SPI_OUT_OF_ORDER and lose the real cause.
    if (target.failure != SPI_SUCCESS) {
        throw SpiError(target.failure);
    }
    if (status != JPEG_DONE || !target.dib) {
        throw SpiError(resultOf(status));
    }
    return target.dib->release();
}

unsigned JpegPicture::previewEighths() const {
    const unsigned longer = std::max(facts_.width, facts_.height);
    const unsigned wantedWidth = 2 * fittedSide(facts_.width, longer);
    const unsigned wantedHeight = 2 * fittedSide(facts_.height, longer);
    // For 1000 by 750 the wanted size is 192 by 144: one eighth gives 125 by 94, too small, and
    // two eighths give 250 by 188, so 2 is returned. A picture that already fits the cell wants
    // twice its own size and ends at 8.
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        if (jpegScaledSide(facts_.width, eighths) >= wantedWidth &&
            jpegScaledSide(facts_.height, eighths) >= wantedHeight) {
            return eighths;
        }
    }
    return 8;
}
