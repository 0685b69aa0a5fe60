/*
 * Checks that a picture's description stays right when it is asked for just after a decode. The
 * tests decode a file through the plug-in, then vary what happens before the description: nothing,
 * a lock on the file, a rewrite, or a request at another offset. decode and describe make the two
 * plug-in calls, while rewrite and setWritten control the file's length and write time separately.
 */
#include "PngWriter.h"
#include "Samples.h"
#include "SpiPlugin.h"
#include "TempFile.h"
#include "WicWriter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

int decode(const std::string& path) {
    HLOCAL info = nullptr;
    HLOCAL rows = nullptr;
    const int result =
        SpiPlugin::loaded().getPicture(path.c_str(), 0, SPI_INPUT_FILE, &info, &rows, nullptr, 0);
    // Both handles start as null, which LocalFree accepts, so a failed decode that sets neither
    // needs no special case.
    LocalFree(info);
    LocalFree(rows);
    return result;
}

SusiePictureInfo describe(const std::string& path) {
    SusiePictureInfo info{};
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(SpiPlugin::loaded().getPictureInfo(path.c_str(), 0, SPI_INPUT_FILE, &info),
              SPI_SUCCESS);
    return info;
}

// Compares field by field so that a failure names the field that differs.
void expectSame(const SusiePictureInfo& actual, const SusiePictureInfo& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.x_density, expected.x_density);
    EXPECT_EQ(actual.y_density, expected.y_density);
    EXPECT_EQ(actual.colorDepth, expected.colorDepth);
    EXPECT_EQ(actual.hInfo, expected.hInfo);
}

void rewrite(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

FILETIME writtenAt(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes);
    return attributes.ftLastWriteTime;
}

// The right to write attributes is enough to set the time. The assertion ends only this function,
// so the calling test goes on after a failure.
void setWritten(const std::string& path, FILETIME written) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
}

FILETIME secondLater(FILETIME time) {
    ULARGE_INTEGER t{};
    t.LowPart = time.dwLowDateTime;
    t.HighPart = time.dwHighDateTime;
    // FILETIME counts steps of 100 nanoseconds, so this is one second. Adding to the 64-bit whole
    // carries from the low half into the high one.
    t.QuadPart += 10'000'000;
    return FILETIME{t.LowPart, t.HighPart};
}

// 3 x 10 and 8 x 4 pictures of 8-bit RGB make PNG files of the same length:
// ten rows of 1 + 9 bytes, four of 1 + 24.
std::vector<BYTE> png(UINT width, UINT height) {
    return writePng(colourful(width, height), {PngColour::Rgb, 8}, 3780);
}

} // namespace

TEST(RecentPicture, DescriptionAfterADecodeIsTheOneOfItsOwn) {
    const std::vector<std::vector<BYTE>> pictures = {
        png(7, 5),
        writeWithWic(GUID_ContainerFormatTiff, GUID_WICPixelFormat24bppBGR, {colourful()}),
        writeWithWic(GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR, {colourful(9, 6)}),
    };
    for (const std::vector<BYTE>& bytes : pictures) {
        // Two files with the same bytes: alone.pic is never decoded, so its description serves as
        // the reference for the one given after a decode.
        const TempFile decoded("decoded.pic", bytes);
        const TempFile alone("alone.pic", bytes);
        const SusiePictureInfo own = describe(alone.path());
        ASSERT_EQ(decode(decoded.path()), SPI_SUCCESS);
        expectSame(describe(decoded.path()), own);
    }
}

TEST(RecentPicture, TheFileJustDecodedIsDescribedWithoutReadingItAgain) {
    const TempFile file("held.png", png(7, 5));
    ASSERT_EQ(decode(file.path()), SPI_SUCCESS);
    // Another program now holds the file so that nobody can read it.
    HANDLE held = CreateFileA(file.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const SusiePictureInfo info = describe(file.path());
    // Closed before the checks, so the lock is gone by the time the temporary file is cleaned up.
    CloseHandle(held);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 5);
}

TEST(RecentPicture, AFileChangedSinceItsDecodeIsDescribedAnew) {
    // The first case below relies on this: with equal lengths, only the write time tells the two
    // files apart.
    ASSERT_EQ(png(3, 10).size(), png(8, 4).size());
    const struct {
        const char* change;
        UINT width, height; // of the picture written over it
        bool sameTime;
    } cases[] = {
        {"same length, a second later", 8, 4, false},
        {"other length, same time", 5, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const TempFile file("changing.png", png(3, 10));
        // Read before the rewrite, which gives the file a new time.
        const FILETIME first = writtenAt(file.path());
        ASSERT_EQ(decode(file.path()), SPI_SUCCESS);
        rewrite(file.path(), png(c.width, c.height));
        // Has to follow the rewrite, whose own time it replaces. Setting the time outright keeps
        // the case independent of how quickly the test runs.
        setWritten(file.path(), c.sameTime ? first : secondLater(first));
        const SusiePictureInfo info = describe(file.path());
        EXPECT_EQ(info.width, static_cast<long>(c.width));
        EXPECT_EQ(info.height, static_cast<long>(c.height));
    }
}

TEST(RecentPicture, AnotherOffsetInTheSameFileIsNotTheDecodedPicture) {
    std::vector<BYTE> bytes = png(3, 10);
    const std::vector<BYTE> second = png(5, 5);
    // The second picture's offset is the first one's length, so it is taken before the bytes are
    // appended.
    const long offset = static_cast<long>(bytes.size());
    bytes.insert(bytes.end(), second.begin(), second.end());
    const TempFile file("two.png", bytes);
    ASSERT_EQ(decode(file.path()), SPI_SUCCESS);
    SusiePictureInfo info{};
    // Path, length and write time are those of the decoded file; only the offset differs. An
    // answer of 3 x 10 would be the first picture's.
    ASSERT_EQ(SpiPlugin::loaded().getPictureInfo(file.path().c_str(), offset, SPI_INPUT_FILE, &info),
              SPI_SUCCESS);
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 5);
}
