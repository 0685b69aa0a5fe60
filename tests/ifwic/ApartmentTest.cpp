#include "Decoded.h"
#include "PngWriter.h"
#include "Samples.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>

namespace {

enum class Apartment { None, SingleThreaded, MultiThreaded };

struct ApartmentCase {
    const char* name;
    Apartment apartment;
    // What CoInitializeEx(multithreaded) answers after the call: the thread's
    // COM state must be the one the host had.
    HRESULT probeAfterwards;
};

// Names the test instances and the case in failure messages.
void PrintTo(const ApartmentCase& apartment, std::ostream* out) {
    *out << apartment.name;
}

const ApartmentCase kApartments[] = {
    {"none", Apartment::None, S_OK},
    {"single_threaded", Apartment::SingleThreaded, RPC_E_CHANGED_MODE},
    {"multithreaded", Apartment::MultiThreaded, S_FALSE},
};

struct Outcome {
    int result;
    HRESULT probe;
};

// On a thread of its own, so that the host's apartment is the case's.
Outcome decodeOnThread(Apartment apartment, const PictureInput& input) {
    Outcome outcome{};
    std::thread thread([&] {
        const bool entered =
            apartment != Apartment::None &&
            SUCCEEDED(CoInitializeEx(nullptr, apartment == Apartment::SingleThreaded
                                                  ? COINIT_APARTMENTTHREADED
                                                  : COINIT_MULTITHREADED));
        outcome.result = Decoded(input).result();
        outcome.probe = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(outcome.probe)) {
            CoUninitialize();
        }
        if (entered) {
            CoUninitialize();
        }
    });
    thread.join();
    return outcome;
}

} // namespace

class Apartments : public testing::TestWithParam<ApartmentCase> {};

TEST_P(Apartments, DecodeAndLeaveTheHostsApartmentAsItWas) {
    const ApartmentCase& apartment = GetParam();
    const PictureInput input(writePng(colourful(), {PngColour::Rgb, 8}), InputForm::Memory);
    const Outcome outcome = decodeOnThread(apartment.apartment, input);
    EXPECT_EQ(outcome.result, SPI_SUCCESS);
    EXPECT_EQ(outcome.probe, apartment.probeAfterwards);
}

INSTANTIATE_TEST_SUITE_P(Com, Apartments, testing::ValuesIn(kApartments),
                         testing::PrintToStringParamName());
