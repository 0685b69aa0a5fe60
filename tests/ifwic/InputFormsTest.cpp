/*
 * Feeds the same pictures to the plug-in from memory, from a file and from a file at an offset,
 * and expects the same answers each time. The form is the test parameter, and each test runs
 * through all samples. Both samples are lossless, so their pixels must match exactly.
 */
#include "Decoded.h"
#include "PngWriter.h"
#include "Samples.h"
#include "WicWriter.h"

#include <gtest/gtest.h>

namespace {

struct FormCase {
    const char* name;
    InputForm form;
};

// Names the test instances and the case in failure messages.
void PrintTo(const FormCase& form, std::ostream* out) {
    *out << form.name;
}

const FormCase kForms[] = {
    {"memory", InputForm::Memory},
    {"file", InputForm::File},
    {"file_at_offset", InputForm::FileAtOffset},
};

// Keeps the encoded bytes beside the picture and depth they must decode to.
struct Sample {
    const char* name;
    std::vector<BYTE> bytes;
    TestPicture picture;
    short colorDepth;
};

// TIFF decoders seek all over the file, which shows an offset that is off.
std::vector<Sample> samples() {
    // The samples are encoded anew for each test, inside its body and not during static
    // initialisation.
    return {
        {"tiff", writeWithWic(GUID_ContainerFormatTiff, GUID_WICPixelFormat24bppBGR, {colourful()}),
         colourful(), 24},
        {"png", writePng(translucent(), {PngColour::Rgba, 8}), translucent(), 32},
    };
}

} // namespace

class InputForms : public testing::TestWithParam<FormCase> {};

TEST_P(InputForms, DescribeAndDecodeThePicture) {
    const FormCase& form = GetParam();
    for (const Sample& sample : samples()) {
        // Without the trace a failure would name only the input form, not the sample.
        SCOPED_TRACE(sample.name);
        const PictureInput input(sample.bytes, form.form);
        SusiePictureInfo info{};
        // A failure here ends the whole test, so the samples after it are not tried for this form.
        ASSERT_EQ(pictureInfoOf(input, info), SPI_SUCCESS);
        EXPECT_EQ(info.width, static_cast<long>(sample.picture.width));
        EXPECT_EQ(info.height, static_cast<long>(sample.picture.height));
        EXPECT_EQ(info.colorDepth, sample.colorDepth);
        const Decoded decoded(input);
        ASSERT_EQ(decoded.result(), SPI_SUCCESS);
        EXPECT_TRUE(showsOverWhite(decoded, sample.picture, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Input, InputForms, testing::ValuesIn(kForms),
                         testing::PrintToStringParamName());
