/*
 * Tests that TFileStream reads, seeks, shares a file with a writer and reports one it cannot open.
 * The fixture writes 30 bytes into a temporary folder, each equal to its own offset, so a byte
 * read back tells where the stream stood. The tests open their own stream on that file, save the
 * last, which names a file never written.
 */
#include "classes/FileStream.h"
#include "sysutils/Exceptions.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

class FileStream : public testing::Test {
protected:
    // Bytes 0, 1, 2, ... 29.
    std::string Write() {
        std::vector<unsigned char> bytes(30);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i);
        return folder_.Write("bytes.bin", bytes);
    }

    TempFolder folder_;
};

} // namespace

TEST_F(FileStream, ReadsWhereItIsMovedTo) {
    TFileStream stream(Write(), TFileMode::OpenRead);
    EXPECT_EQ(stream.Size(), 30);
    EXPECT_EQ(stream.Seek(18, TSeekOrigin::Beginning), 18);
    unsigned char bytes[4] = {};
    ASSERT_EQ(stream.Read(bytes, 4), 4u);
    EXPECT_EQ(bytes[0], 18);
    EXPECT_EQ(bytes[3], 21);
    // The read of 4 bytes from 18 left the position at 22, so two back is 20.
    EXPECT_EQ(stream.Seek(-2, TSeekOrigin::Current), 20);
    EXPECT_EQ(stream.Seek(-1, TSeekOrigin::End), 29);
}

TEST_F(FileStream, ReadsWhatIsLeftAtTheEnd) {
    TFileStream stream(Write(), TFileMode::OpenRead);
    stream.Seek(27, TSeekOrigin::Beginning);
    unsigned char bytes[8] = {};
    EXPECT_EQ(stream.Read(bytes, sizeof bytes), 3u);
    EXPECT_EQ(bytes[2], 29);
    EXPECT_EQ(stream.Read(bytes, sizeof bytes), 0u);
    // Moving past the end is no error; the read there just gives 0 bytes.
    stream.Seek(100, TSeekOrigin::Beginning);
    EXPECT_EQ(stream.Read(bytes, sizeof bytes), 0u);
}

TEST_F(FileStream, SharesTheFileWithAWriter) {
    const std::string path = Write();
    // This handle may write, so the stream can open the file only if it allows others write access
    // itself.
    const std::unique_ptr<void, HandleCloser> writer(
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(writer.get(), INVALID_HANDLE_VALUE);
    TFileStream stream(path, TFileMode::OpenRead);
    EXPECT_EQ(stream.Size(), 30);
}

TEST_F(FileStream, MissingFileRaisesEFOpenErrorNamingIt) {
    const std::string path = folder_.PathOf("なし.bin");
    try {
        TFileStream stream(path, TFileMode::OpenRead);
        FAIL() << "no exception";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message().rfind("ファイル \"" + path + "\" を開けません。", 0), 0u);
        EXPECT_GT(error.Message().size(), path.size() + 30) << "with the system's reason";
    }
}
