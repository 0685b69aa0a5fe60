#pragma once

#include <map>
#include <string>
#include <vector>

// A copy of the test plug-in whose answers the test chooses. Each copy reads
// "<its file name>.answers" beside itself at every call and appends a line per
// call to "<its file name>.log"; copies under different names are independent.
//
// Answers (missing ones take the value in brackets):
//   version [00IN], filter [*.tst], info1, info3, info<n> [none]: GetPluginInfo texts;
//     raw-length=1: a text may fill the whole buffer without a terminator.
//   supported [1]: what IsSupported returns; apartment=1: 1 when the thread is already in
//   a single-threaded COM apartment, else 0.
//   picture [ok], picture-info [ok]: ok, or the result code to return (no handles).
//   memory: the result code both return for input in memory, instead of those two.
//   width [4], height [3] (negative: top-down), bits [24] (1, 4, 8, 16, 24, 32),
//   compression [0], color [808080], index [1] (pixel value up to 8 bits),
//   palette (RRGGBB,... instead of a grey ramp), rowcolors (RRGGBB,... per row from the top),
//   pixel-data (hex bytes of the pixel block instead of the rows, e.g. RLE data),
//   masks (hex bytes between the header and the colour table, e.g. bit-field masks).
//   header-width, header-height, header-bits, header-compression, header-size,
//   header-colors: values written into the header only; info-bytes, pixel-bytes:
//   sizes of the blocks. info-width, info-height, depth: GetPictureInfo's record.
//   allocate [moveable]: fixed or global blocks instead of movable local ones;
//   pixel-bytes-first: the pixel block is made this long and written as far as it
//   holds, then resized and written on;
//   scratch-bytes: a block of this size is made and freed before the pixel block;
//   written-rows [all]: only this many rows are written, as they are stored.
//   delay [0]: milliseconds GetPicture takes before it answers.
//   progress [0]: 1 calls the callback with (0, 1) and (1, 1); non-zero aborts.
//   fault: null-write, stack-overflow, endless-loop, heap-corruption (writes past a
//   block of the process heap and frees it, then answers as usual), overrun (writes
//   600 bytes into GetPluginInfo's buffer); fault-in [GetPicture]: the function
//   that does it, after its log line (attach, detach: the copy's load or release,
//   after its ".modules" line); fault-info [every]: the one information number
//   whose GetPluginInfo does it.
//   report-blocks [0]: 1 makes GetPicture first say whether the blocks it handed out
//   last are freed.
//   preview [-1] (the variant with GetPreview): ok, or the result code GetPreview
//   returns; its picture is GetPicture's with "preview-" keys (preview-width,
//   preview-color, ...) in place of the plain ones; fault-in=GetPreview faults there.
//   key@name: the answer "key" for calls that name a file called name (IsSupported,
//   and GetPictureInfo and GetPicture given a file on disk).
// Log lines:
//   GetPluginInfo <n>
//   IsSupported <file> buffer <first 4 bytes in hex> | IsSupported <file> handle
//   GetPictureInfo <file or <memory>> <len> <flag>
//   GetPicture <file or <memory>> <len> <flag> <info handle> <pixel handle> (hex, 0 if none)
//   GetPreview <file or <memory>> <len> <flag>
//   blocks freed | blocks kept (report-blocks)
// each followed by " in <process id>" with the answer "log-process".
// Each load and release of the copy goes into "<its file name>.modules":
//   attach <process id> | detach <process id>
// Each fault it is about to make goes into "<its file name>.faults":
//   <fault> <function> <process id>
class TestPlugin {
public:
    // Copies the test plug-in into folder under fileName (e.g. "png.spi") with these answers.
    TestPlugin(const std::string& folder, const std::string& fileName,
               const std::map<std::string, std::string>& answers = {});

    // Rewrites the answers file.
    void SetAnswers(const std::map<std::string, std::string>& answers);
    // The lines of the call log, empty if none.
    std::vector<std::string> Log() const;
    void ClearLog() const;
    // The lines of the load and release record, empty if none.
    std::vector<std::string> Loads() const;
    // The lines of the fault record, empty if none.
    std::vector<std::string> Faults() const;
    // The full path of the copy.
    const std::string& Path() const { return path_; }

    // The full path of the built variant that exports no GetPluginInfo.
    static std::string NoGetPluginInfoPath();

    // The copy made from the variant that also exports GetPreview.
    struct WithPreview {};
    TestPlugin(WithPreview, const std::string& folder, const std::string& fileName,
               const std::map<std::string, std::string>& answers = {});

private:
    TestPlugin(const std::string& built, const std::string& folder, const std::string& fileName,
               const std::map<std::string, std::string>& answers);

    std::string path_;
};
