/*
 * Checks the plug-in's answers to numbered information requests: their text, the returned length,
 * truncation and refusals. Each test goes through pluginInfo, which fills a buffer with a marker
 * character first, so that the bytes the plug-in left alone can be told from those it wrote.
 */
#include "SpiPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr char kUntouched = '#';

struct Answer {
    int copied;
    std::string text;
};

Answer pluginInfo(int number, int buflen = 256) {
    // Longer than the largest buflen used, 256, so the byte just past the stated size can be
    // examined.
    std::string buffer(300, kUntouched);
    const int copied = SpiPlugin::loaded().getPluginInfo(number, buffer.data(), buflen);
    return {copied, buffer};
}

std::set<std::string> masksOf(const std::string& filter) {
    std::set<std::string> masks;
    std::istringstream list(filter);
    for (std::string mask; std::getline(list, mask, ';');) {
        masks.insert(mask);
    }
    return masks;
}

} // namespace

TEST(PluginInfo, AnswersTheImportInterfaceVersion) {
    const Answer answer = pluginInfo(0);
    EXPECT_EQ(answer.copied, 4);
    EXPECT_STREQ(answer.text.c_str(), "00IN");
}

TEST(PluginInfo, OneFilterCoversEveryFormatButBitmaps) {
    const Answer answer = pluginInfo(2);
    const std::set<std::string> masks = masksOf(answer.text.substr(0, answer.copied));
    for (const char* mask : {"*.jpg", "*.jpeg", "*.jpe", "*.png", "*.gif", "*.tif", "*.tiff"}) {
        EXPECT_EQ(masks.count(mask), 1u) << mask;
    }
    EXPECT_EQ(masks.count("*.bmp"), 0u);
    for (const std::string& mask : masks) {
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(mask.rfind("*.", 0), 0u) << mask;
    }
}

TEST(PluginInfo, CountsTheCharactersWithoutTheTerminator) {
    for (const int number : {0, 1, 2, 3}) {
        const Answer answer = pluginInfo(number);
        EXPECT_GT(answer.copied, 0) << number;
        // The rest of the buffer is '#', so without a terminator strlen would run on and exceed
        // copied.
        EXPECT_EQ(answer.copied, static_cast<int>(std::strlen(answer.text.c_str()))) << number;
    }
}

TEST(PluginInfo, TruncatesToTheBufferAndTerminates) {
    const struct {
        int buflen;
        const char* text;
    } cases[] = {{4, "00I"}, {2, "0"}, {1, ""}};
    for (const auto& c : cases) {
        const Answer answer = pluginInfo(0, c.buflen);
        EXPECT_EQ(answer.copied, c.buflen - 1) << c.buflen;
        // With buflen 4, "00IN" becomes "00I" and a terminator: 3 is returned and text[4] is still
        // '#'.
        EXPECT_EQ(answer.text.substr(0, c.buflen), std::string(c.text) + '\0') << c.buflen;
        EXPECT_EQ(answer.text[c.buflen], kUntouched) << c.buflen;
    }
}

TEST(PluginInfo, UnknownNumbersAndEmptyBuffersGetNothing) {
    const struct {
        int number;
        int buflen;
    } cases[] = {{4, 256}, {-1, 256}, {0, 0}, {0, -1}};
    for (const auto& c : cases) {
        const Answer answer = pluginInfo(c.number, c.buflen);
        EXPECT_EQ(answer.copied, 0) << c.number << "/" << c.buflen;
        // A refusal must not even write a terminator.
        EXPECT_EQ(answer.text[0], kUntouched) << c.number << "/" << c.buflen;
    }
}
