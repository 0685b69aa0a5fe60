#pragma once

#include "graphics/Bitmap.h"
#include "Spi.h"
#include "sysutils/SysUtils.h"
#include "TempFolder.h"
#include "TestPlugin.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A host of its own, a file to read and a bitmap that already holds a picture.
struct SpiFixture : testing::Test {
    TempFolder folder;
    TSpi spi{nullptr};
    TBitmap bitmap;
    std::string picture = folder.Write("picture.tst", {0x89, 'P', 'N', 'G', 1, 2, 3});
    std::wstring widePicture = TextToWide(picture);

    SpiFixture() {
        // A picture already there, which failures must leave alone.
        bitmap.SetSize(2, 2);
        bitmap.Canvas().Brush().SetColor(RGB(1, 2, 3));
        bitmap.Canvas().FillRect(TRect{0, 0, 2, 2});
    }
    ~SpiFixture() override { spi.FreeSpi(); }

    bool BitmapUntouched() const {
        return bitmap.Width() == 2 && bitmap.Height() == 2 && bitmap.Pixel(1, 1) == RGB(1, 2, 3);
    }

    // Whether the host freed the blocks of the plug-in's last picture, which
    // the plug-in tells at its next decode.
    bool LastBlocksFreed(TestPlugin& plugin) {
        plugin.SetAnswers({{"report-blocks", "1"}});
        plugin.ClearLog();
        TBitmap scratch;
        spi.GetBitmap(&scratch, widePicture);
        return Count(plugin.Log(), "blocks freed") == 1;
    }

    static int Count(const std::vector<std::string>& log, const std::string& prefix) {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        }));
    }
};
