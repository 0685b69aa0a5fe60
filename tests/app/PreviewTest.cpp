// Thumbnails from plug-ins' previews, and pictures turned as their Exif says,
// in the listing, the viewer and the copy.
#include "ClipboardReader.h"
#include "ExifBlock.h"
#include "graphics/Bitmap.h"
#include "JpegWriter.h"
#include "OrgView.h"
#include "ScanFixture.h"
#include "sysutils/SysUtils.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {
// The two colours tell which function a thumbnail came from: red from the whole picture, blue from
// the preview.
const COLORREF kWhole = RGB(255, 0, 0), kPreview = RGB(0, 0, 255);

struct TAnswersCase {
    const char* name;
    std::map<std::string, std::string> answers;
};

// Which plug-in functions ran matters here as much as what is shown, so the tests read both the
// pixels and the plug-in's log.
struct Previews : testing::Test, ScanFixture {
    // A plug-in for "*.dat" whose pictures are red, 400 x 200, and whose
    // previews are blue, with these answers beside.
    TestPlugin& PreviewPlugin(std::map<std::string, std::string> answers) {
        // insert leaves keys that are already there alone, so a test's own answers win over these
        // defaults.
        answers.insert({{"filter", "*.dat"},
                        {"width", "400"},
                        {"height", "200"},
                        {"color", "ff0000"},
                        {"info-width", "400"},
                        {"info-height", "200"},
                        {"preview-color", "0000ff"}});
        // Added to the list directly, because ScanFixture::Plugin makes plug-ins without the
        // WithPreview tag.
        loaded.push_back(
            std::make_unique<TestPlugin>(TestPlugin::WithPreview{}, plugins, "pv.spi", answers));
        return *loaded.back();
    }

    // Lists the pictures, each file named with one byte of its own, with a
    // fresh window and plug-in.
    TestPlugin& List(const std::map<std::string, std::string>& answers,
                     const std::vector<std::string>& files) {
        // The old window goes before the plug-ins it was made with. The directory is then restored
        // because MakeWindow saves the current one: on a second call it would save the plug-ins
        // folder, and the fixture would end inside a folder about to be removed.
        window.reset();
        // The window remembers the plug-ins it gave up previews of.
        if (!previousDirectory.empty())
            SetCurrentDirectoryA(previousDirectory.c_str());
        loaded.clear();
        TestPlugin& plugin = PreviewPlugin(answers);
        for (const std::string& file : files)
            Picture(file, {static_cast<unsigned char>(file[0])});
        MakeWindow();
        // The same names, sizes and times: what the listing before read stays unused.
        window->mnuOption_cache_emptyClick(nullptr);
        // A plug-in that hangs is given up soon.
        window->Spi1->SetTimeout(2000);
        ChooseEntry("*.dat");
        Select(pictures);
        return plugin;
    }

    // The centre of the thumbnail of a 2:1 picture, and a point above it in its cell.
    COLORREF Middle(int image) { return ThumbnailPixel(image, 48, 48); }
    // A 400 x 200 picture fitted to the 96-pixel cell is 96 x 48 and covers rows 24 to 71. Row 48
    // lies inside it and row 20 in the blank part above.
    COLORREF AboveTheRectangle(int image) { return ThumbnailPixel(image, 48, 20); }

    // The space after the name matters: without it "GetPicture" would also count the lines of
    // "GetPictureInfo".
    std::vector<std::string> Calls(const TestPlugin& plugin, const std::string& function) {
        std::vector<std::string> calls;
        for (const std::string& line : plugin.Log())
            if (line.rfind(function + " ", 0) == 0)
                calls.push_back(line);
        return calls;
    }
};
} // namespace

// The preview is 200 x 100, the same 2:1 as the whole 400 x 200 and larger than the thumbnail, so
// it can stand in for the whole.
TEST_F(Previews, AThumbnailComesFromAPreviewOfTheWholesProportionsWithTheWholesTexts) {
    TestPlugin& plugin =
        List({{"preview", "ok"}, {"preview-width", "200"}, {"preview-height", "100"}}, {"a.dat"});
    ASSERT_EQ(window->ListView1->ItemCount(), 1);
    EXPECT_EQ(Middle(0), kPreview);
    EXPECT_EQ(AboveTheRectangle(0), RGB(255, 255, 255)) << "the whole picture's rectangle";
    // The size shown is that of the whole picture, although only the smaller preview was decoded.
    EXPECT_EQ(window->ListView1->Items(0)->SubItem(3), "400 * 200");
    EXPECT_EQ(Calls(plugin, "GetPreview").size(), 1u);
    EXPECT_TRUE(Calls(plugin, "GetPicture").empty());

    // The commands decode the whole picture.
    window->ListView1->Items(0)->SetSelected(true);
    window->popMnu_imagecopyClick(window->popMnu_imagecopy);
    const ClipboardContents copied = ReadClipboard();
    // Both the width and the red show that the copy was decoded anew and not taken from the blue
    // preview.
    EXPECT_EQ(copied.header.biWidth, 400);
    EXPECT_EQ(copied.Pixel(0, 0), kWhole);
}

// 160 x 120 is 4:3 against the whole's 2:1. 40 x 20 has the right proportions but would have to be
// enlarged to fill 96 x 48. The last case gives no preview at all.
TEST_F(Previews, APreviewThatDoesNotServeGivesWayToTheWholePicture) {
    const TAnswersCase cases[] = {
        {"other proportions (an embedded thumbnail)",
         {{"preview", "ok"}, {"preview-width", "160"}, {"preview-height", "120"}}},
        {"smaller than the thumbnail",
         {{"preview", "ok"}, {"preview-width", "40"}, {"preview-height", "20"}}},
        {"failed", {{"preview", "3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlugin& plugin = List(c.answers, {"a.dat"});
        ASSERT_EQ(window->ListView1->ItemCount(), 1);
        EXPECT_EQ(Middle(0), kWhole);
        EXPECT_EQ(window->ListView1->Items(0)->SubItem(3), "400 * 200");
        // The preview is tried once, then the whole is read once: falling back must not repeat
        // either call.
        EXPECT_EQ(Calls(plugin, "GetPreview").size(), 1u);
        EXPECT_EQ(Calls(plugin, "GetPicture").size(), 1u);
    }
}

// Two files are needed: the first finds out that previews do not work, and the second shows that
// this was remembered.
TEST_F(Previews, APluginThatAnswersNotImplementedFaultsOrHangsIsNotAskedAgain) {
    const TAnswersCase cases[] = {
        {"not implemented", {}},
        {"faults", {{"preview", "ok"}, {"fault", "null-write"}, {"fault-in", "GetPreview"}}},
        {"hangs", {{"preview", "ok"}, {"fault", "endless-loop"}, {"fault-in", "GetPreview"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlugin& plugin = List(c.answers, {"a.dat", "b.dat"});
        ASSERT_EQ(window->ListView1->ItemCount(), 2);
        // Both read whole, the fault not charged to the file.
        for (int image = 0; image < 2; ++image)
            EXPECT_EQ(Middle(image), kWhole) << image;
        EXPECT_EQ(Calls(plugin, "GetPreview").size(), 1u) << "asked once in the run";
        // One call for each file, the first included: a fault or a hang in GetPreview must not
        // stop the same file from being read whole.
        EXPECT_EQ(Calls(plugin, "GetPicture").size(), 2u);
    }
}

namespace {
// Four quadrants of 32 x 16, each of a colour: a picture stored 64 x 32.
const COLORREF kQuadrants[] = {RGB(200, 40, 40), RGB(40, 60, 200), RGB(60, 160, 80),
                               RGB(240, 220, 160)};

TestPicture StoredQuadrants() {
    TestPicture picture{64, 32, {}};
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 64; ++x) {
            // The row half counts 2 and the column half 1. At (40, 20) this is (20 / 16) * 2 + 40
            // / 32 = 3, the bottom right quadrant.
            const COLORREF colour = kQuadrants[(y / 16) * 2 + x / 32];
            picture.pixels.push_back(
                {GetRValue(colour), GetGValue(colour), GetBValue(colour), 255});
        }
    return picture;
}

// The stored quadrant that shows at the shown corner (0 top left, 1 top
// right, 2 bottom left, 3 bottom right) under each orientation.
const int kShownCorners[8][4] = {
    {0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1},
    {0, 2, 1, 3}, {2, 0, 3, 1}, {3, 1, 2, 0}, {1, 3, 0, 2},
};

// JPEG coding shifts colours a little, so each channel may be off by 12. The four quadrant colours
// lie further apart than that, so one cannot pass for another.
bool Near(COLORREF seen, COLORREF wanted) {
    return std::abs(GetRValue(seen) - GetRValue(wanted)) <= 12 &&
           std::abs(GetGValue(seen) - GetGValue(wanted)) <= 12 &&
           std::abs(GetBValue(seen) - GetBValue(wanted)) <= 12;
}

struct Turned : testing::Test, ScanFixture {
    // Each corner of a picture of width x height shown from (left, top), a few pixels in.
    template <class PixelAt>
    void ExpectCorners(int orientation, int left, int top, int width, int height, PixelAt at,
                       const char* where) {
        // Keeps the points away from the outer edge. For 64 x 32 they are (4, 4), (59, 4), (4, 27)
        // and (59, 27), one in each quadrant.
        const int inset = 4;
        const POINT corners[] = {{inset, inset},
                                 {width - 1 - inset, inset},
                                 {inset, height - 1 - inset},
                                 {width - 1 - inset, height - 1 - inset}};
        for (int corner = 0; corner < 4; ++corner) {
            const COLORREF seen = at(left + corners[corner].x, top + corners[corner].y);
            // Orientations count from 1 and the table's rows from 0. Orientation 6 uses row 5, {2,
            // 0, 3, 1}: its top left corner shows the stored bottom left quadrant.
            const COLORREF wanted = kQuadrants[kShownCorners[orientation - 1][corner]];
            EXPECT_TRUE(Near(seen, wanted))
                << where << ", orientation " << orientation << ", corner " << corner << ": "
                << std::hex << seen << " instead of " << wanted;
        }
    }
};
} // namespace

TEST_F(Turned, EachOrientationShowsTurnedInTheThumbnailTheTextsTheViewerAndTheCopy) {
    // Copied in before MakeWindow, which is when the window looks for plug-ins. It is a real
    // decoder here, not a TestPlugin.
    temp.Write("plugins\\ifwic.spi", FileBytes(std::string(TESSALINE_DIST) + "/ifwic.spi"));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        JpegCoding coding;
        coding.app1 = MakeExifBody(MakeTiffStructure(CameraDirectory(orientation)));
        // The pixels are the same in all eight files and only the Exif block differs. The number
        // in the name lets a row be traced back to its orientation.
        Picture("o" + std::to_string(orientation) + ".jpg", writeJpeg(StoredQuadrants(), coding));
    }
    MakeWindow();
    ChooseEntry("");
    Select(pictures);
    ASSERT_EQ(window->ListView1->ItemCount(), 8);
    for (int row = 0; row < 8; ++row) {
        TListItem* item = window->ListView1->Items(row);
        // Read from the caption, "o6.jpg" giving 6, so the order of the rows does not matter.
        const int orientation = item->Caption()[1] - '0';
        // Orientations 5 to 8 include a quarter turn, so the stored 64 x 32 shows as 32 x 64.
        const bool sideways = orientation >= 5;
        const int width = sideways ? 32 : 64, height = sideways ? 64 : 32;
        EXPECT_EQ(item->SubItem(3), std::to_string(width) + " * " + std::to_string(height));
        TBitmap thumbnail;
        Thumbnail(item->ImageIndex(), thumbnail);
        // The picture is smaller than the 96-pixel cell and sits in its middle unscaled: an
        // upright one starts at (16, 32), a sideways one at (32, 16).
        ExpectCorners(
            orientation, (96 - width) / 2, (96 - height) / 2, width, height,
            [&](int x, int y) { return thumbnail.Pixel(x, y); }, "thumbnail");

        // Leaves this row as the sole selection, since the viewer and the copy below must both
        // take this file.
        for (int i = 0; i < window->ListView1->ItemCount(); ++i)
            window->ListView1->Items(i)->SetSelected(i == row);
        window->ListView1DblClick(window->ListView1);
        // The viewer is not returned by the double click, so it is looked for among the window's
        // components; the last match is kept.
        TViewWindow* viewer = nullptr;
        for (int i = 0; i < window->ComponentCount(); ++i)
            if (auto* found = dynamic_cast<TViewWindow*>(window->Components(i)))
                viewer = found;
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->Image1->Picture().Width(), width);
        ExpectCorners(
            orientation, 0, 0, width, height,
            [&](int x, int y) { return viewer->Image1->Picture().Pixel(x, y); }, "viewer");
        // Closed before the next row opens a viewer of its own.
        viewer->Close();
        window->popMnu_imagecopyClick(window->popMnu_imagecopy);
        const ClipboardContents copied = ReadClipboard();
        EXPECT_EQ(copied.header.biWidth, width);
        ExpectCorners(
            orientation, 0, 0, width, height, [&](int x, int y) { return copied.Pixel(x, y); },
            "copy");
    }
}
