#pragma once

#include "PictureInput.h"
#include "TestPicture.h"

#include <gtest/gtest.h>

#include <vector>

struct Bgr {
    BYTE b;
    BYTE g;
    BYTE r;
};

// One GetPicture call and what it handed out, freed the way the host frees it.
class Decoded {
public:
    explicit Decoded(const PictureInput& input, SusieProgressCallback progress = nullptr,
                     long data = 0);
    // The same through another of the calls that hand a picture out (GetPreview).
    Decoded(SusieGetPicture call, const PictureInput& input);

    int result() const { return result_; }
    bool handedOutNothing() const { return !handedOut_; }
    const BITMAPINFOHEADER& header() const { return header_copy_; }
    // y counts from the top, whichever way the rows are stored; of a picture
    // of 24 bits, or of 1, 4 or 8 bits with its colour table.
    Bgr pixel(UINT x, UINT y) const;

private:
    void take(int answer, HLOCAL info, HLOCAL rows);

    int result_;
    bool handedOut_;
    BITMAPINFOHEADER header_copy_{};
    std::vector<RGBQUAD> colours_; // of a picture of 8 bits or fewer
    std::vector<BYTE> rows_;
};

// One GetPictureInfo call.
int pictureInfoOf(const PictureInput& input, SusiePictureInfo& info);

// Whether the decoded picture shows the test picture laid over white, each
// channel within the tolerance (one more where a pixel is partly transparent).
testing::AssertionResult showsOverWhite(const Decoded& decoded, const TestPicture& expected,
                                        int tolerance);
