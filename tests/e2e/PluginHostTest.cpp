// The program with plug-ins that fault, started as a user starts it.
#include "DialogAnswerer.h"
#include "MessagePump.h"
#include "ProgramFixture.h"
#include "TestPlugin.h"
#include <cstring>

TEST_F(ProgramFixture, APluginThatOverrunsItsBufferAtStartUpIsLeftOutAndTheProgramStarts) {
    // GetPluginInfo is where a Susie plug-in names its file types, so this one fails while the
    // program is still asking for its filter. It must lie in the program's folder before the
    // start.
    const TestPlugin overrun(start.Path(), "overrun.spi",
                             {{"filter", "*.zzz"}, {"fault", "overrun"}, {"fault-in", "GetPluginInfo"}});
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND filter = nullptr;
    // The drive list and the filter share a window class; the drive list is owner-drawn, so the
    // combo box without that style is the filter.
    for (HWND combo : Children("ComboBox"))
        if (!(GetWindowLongA(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED))
            filter = combo;
    ASSERT_NE(filter, nullptr);
    std::vector<std::string> entries;
    for (LRESULT i = 0; i < SendMessageA(filter, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t text[256] = L"";
        // Windows itself carries the text of this message between processes, so a local buffer
        // will do, unlike with the list and tree view messages.
        SendMessageW(filter, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(WideToText(text));
    }
    // Had the faulty plug-in been kept, its *.zzz would make a fourth entry.
    ASSERT_EQ(entries.size(), 3u) << "the bitmaps, the bundled plug-in and all types";
    EXPECT_EQ(entries[0], "*.BMP");
    EXPECT_NE(entries[1].find("*.jpg"), std::string::npos) << entries[1];
    EXPECT_EQ(entries[2], "全ての画像ﾌｧｲﾙ");
}

TEST_F(ProgramFixture, WithoutItsPluginHostTheProgramSaysSoOnceAndListsBitmaps) {
    // Removes the fixture's copy in the temporary folder; the distribution keeps its own.
    ASSERT_TRUE(DeleteFileA(start.PathOf("spihost.exe").c_str()));
    const TestPlugin second(start.Path(), "second.spi");
    const std::string pictures = start.MakeFolder("pictures");
    start.Write("pictures\\one.bmp", SolidBitmap(4, 3, 0x0000FF));
    // Launch instead of Start, so that the answerer is at work while the program starts; it needs
    // the process id that Launch fills in.
    ASSERT_NO_FATAL_FAILURE(Launch());
    DialogAnswerer boxes(IDOK, "", 2, 30000, process.dwProcessId);
    ASSERT_TRUE(PumpUntil([&] { return !ProcessWindows("TMainWindow", process.dwProcessId).empty(); },
                          30000))
        << "no main window; boxes answered: " << boxes.Count();
    // Start would have set this, and the helpers below look for their controls in it.
    window = ProcessWindows("TMainWindow", process.dwProcessId)[0];
    boxes.Stop();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_NE(boxes.Text().find(start.PathOf("spihost.exe")), std::string::npos) << boxes.Text();
    ASSERT_TRUE(BringToFront(window));
    EXPECT_NE(ListFolder(pictures, 1), nullptr);
}

TEST(Distribution, TheProgramAndItsPluginHostAreLargeAddressAware) {
    for (const char* name : {"tessaline.exe", "spihost.exe"}) {
        const std::vector<unsigned char> bytes =
            FileBytes(std::string(TESSALINE_DIST) + "/" + name);
        const std::string image(bytes.begin(), bytes.end());
        ASSERT_GT(image.size(), 0x40u) << name;
        DWORD header = 0;
        // The four bytes at 0x3C give the offset of the PE signature, and the file header follows
        // the signature: an offset of 0x80 puts that header at 0x84.
        std::memcpy(&header, image.data() + 0x3C, sizeof header);
        ASSERT_LT(header + 4 + sizeof(IMAGE_FILE_HEADER), image.size()) << name;
        // The explicit length of 4 keeps the two zero bytes, at which the literal would otherwise
        // end.
        ASSERT_EQ(image.compare(header, 4, std::string("PE\0\0", 4)), 0) << name;
        IMAGE_FILE_HEADER file{};
        std::memcpy(&file, image.data() + header + 4, sizeof file);
        EXPECT_EQ(file.Machine, IMAGE_FILE_MACHINE_I386) << name;
        EXPECT_TRUE(file.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) << name;
    }
}
