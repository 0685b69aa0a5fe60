// The functions of an import plug-in, answering what the file beside the DLL says
// and noting every call in a log beside it.

#include "PluginAnswers.h"
#include "PluginFaults.h"
#include "PluginFiles.h"
#include "PluginPicture.h"
#include "SusieExports.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>

namespace {

// Read at every call, so that a test may change its mind between calls.
Answers readAnswers() {
    return Answers(readWholeFile(ownModulePath() + ".answers"));
}

void log(const std::string& line) {
    // With "log-process", each line names the process that made the call.
    const std::string where =
        readAnswers().has("log-process") ? " in " + std::to_string(GetCurrentProcessId()) : "";
    appendToFile(ownModulePath() + ".log", line + where + "\n");
}

// Nothing may be thrown back into the host.
template <class Call> int guarded(int noMemory, int otherFailure, Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return noMemory;
    } catch (...) {
        return otherFailure;
    }
}

std::string hexOf(const void* handle) {
    std::ostringstream hex;
    hex << std::hex << reinterpret_cast<std::uintptr_t>(handle);
    return hex.str();
}

std::string hexOfStart(DWORD_PTR dw) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(dw);
    std::ostringstream hex;
    hex << std::hex;
    for (int i = 0; i < 4; ++i) {
        hex << (bytes[i] >> 4) << (bytes[i] & 0xF);
    }
    return hex.str();
}

std::string nameOf(LPCSTR name) {
    return name ? name : "(null)";
}

bool inMemory(unsigned int flag) {
    return (flag & SPI_INPUT_MASK) == SPI_INPUT_MEMORY;
}

// The answers for a call that names a file on disk, or gives its bytes.
Answers answersFor(LPCSTR buf, unsigned int flag) {
    return inMemory(flag) || !buf ? readAnswers() : readAnswers().ForFile(buf);
}

std::string callOf(const char* function, LPCSTR buf, long len, unsigned int flag) {
    return std::string(function) + " " + (inMemory(flag) ? "<memory>" : nameOf(buf)) + " " +
           std::to_string(len) + " " + std::to_string(flag);
}

std::optional<std::string> infoText(const Answers& answers, int number) {
    switch (number) {
    case 0:
        return answers.text("version", "00IN");
    case 2:
        return answers.text("filter", "*.tst");
    default: {
        const std::string key = "info" + std::to_string(number);
        if (number == 1 || number == 3 || answers.has(key)) {
            return answers.text(key, "");
        }
        return std::nullopt;
    }
    }
}

// raw: a text as long as the buffer fills it without a terminator.
int copyText(const std::string& text, LPSTR buf, int buflen, bool raw) {
    if (!buf || buflen <= 0) {
        return 0;
    }
    const std::size_t room = static_cast<std::size_t>(raw ? buflen : buflen - 1);
    const std::size_t count = std::min(text.size(), room);
    std::memcpy(buf, text.data(), count);
    if (count < static_cast<std::size_t>(buflen)) {
        buf[count] = '\0';
    }
    return static_cast<int>(count);
}

// Nothing for "ok" (or no answer); else the result code to give instead of a picture.
// Input in memory is answered by "memory" when the answers have it.
std::optional<int> forcedResult(const Answers& answers, std::string key, unsigned int flag) {
    if (inMemory(flag) && answers.has("memory")) {
        key = "memory";
    }
    if (answers.text(key, "ok") == "ok") {
        return std::nullopt;
    }
    return static_cast<int>(answers.number(key, SPI_OTHER_ERROR));
}

bool aborted(const Answers& answers, SusieProgressCallback progress, long data, int numerator) {
    return answers.number("progress", 0) == 1 && progress && progress(numerator, 1, data) != 0;
}

int answerPicture(const Answers& answers, unsigned int flag, SusieProgressCallback progress,
                  long data, PictureBlocks& blocks) {
    // A slow plug-in: the decode takes this long, whatever it answers.
    Sleep(static_cast<DWORD>(std::max(answers.number("delay", 0), 0L)));
    if (const std::optional<int> forced = forcedResult(answers, "picture", flag)) {
        return *forced;
    }
    if (aborted(answers, progress, data, 0)) {
        return SPI_ABORT;
    }
    blocks = makePicture(answers);
    if (aborted(answers, progress, data, 1)) {
        blocks = {};
        return SPI_ABORT;
    }
    return SPI_SUCCESS;
}

// The blocks of the last picture handed out, which the host should have freed since.
struct {
    HLOCAL info;
    HLOCAL pixels;
} handedOut{};

void reportBlocksHandedOut(const Answers& answers) {
    if (answers.number("report-blocks", 0) != 1 || !handedOut.info) {
        return;
    }
    const bool freed = LocalFlags(handedOut.info) == LMEM_INVALID_HANDLE &&
                       LocalFlags(handedOut.pixels) == LMEM_INVALID_HANDLE;
    log(freed ? "blocks freed" : "blocks kept");
}

// Whether the calling thread is already in a single-threaded COM apartment,
// as a program's window thread is.
bool inApartment() {
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(entered)) {
        CoUninitialize();
    }
    return entered == S_FALSE;
}

void clear(HLOCAL* handle) {
    if (handle) {
        *handle = nullptr;
    }
}

} // namespace

int WINAPI GetPluginInfo(int infono, LPSTR buf, int buflen) {
    return guarded(0, 0, [&] {
        log("GetPluginInfo " + std::to_string(infono));
        const Answers answers = readAnswers();
        if (answers.number("fault-info", infono) == infono) {
            failIfChosen(answers, "GetPluginInfo", buf);
        }
        const std::optional<std::string> text = infoText(answers, infono);
        return text ? copyText(*text, buf, buflen, answers.number("raw-length", 0) == 1) : 0;
    });
}

// dw is a file handle when its high word is zero, else the file's first 2 KB.
int WINAPI IsSupported(LPCSTR filename, DWORD_PTR dw) {
    return guarded(0, 0, [&] {
        const bool handle = HIWORD(dw) == 0;
        log("IsSupported " + nameOf(filename) + (handle ? " handle" : " buffer " + hexOfStart(dw)));
        const Answers answers = answersFor(filename, SPI_INPUT_FILE);
        failIfChosen(answers, "IsSupported");
        if (answers.number("apartment", 0) == 1) {
            return inApartment() ? 1 : 0;
        }
        return static_cast<int>(answers.number("supported", 1));
    });
}

int WINAPI GetPictureInfo(LPCSTR buf, long len, unsigned int flag, SusiePictureInfo* info) {
    return guarded(SPI_NO_MEMORY, SPI_OTHER_ERROR, [&] {
        log(callOf("GetPictureInfo", buf, len, flag));
        const Answers answers = answersFor(buf, flag);
        failIfChosen(answers, "GetPictureInfo");
        if (const std::optional<int> forced = forcedResult(answers, "picture-info", flag)) {
            return *forced;
        }
        if (!info) {
            return static_cast<int>(SPI_OTHER_ERROR);
        }
        *info = describePicture(answers);
        return static_cast<int>(SPI_SUCCESS);
    });
}

int WINAPI GetPicture(LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                      SusieProgressCallback progressCallback, long progressData) {
    clear(pHBInfo);
    clear(pHBm);
    return guarded(SPI_NO_MEMORY, SPI_OTHER_ERROR, [&] {
        const Answers answers = answersFor(buf, flag);
        reportBlocksHandedOut(answers);
        PictureBlocks blocks;
        const int result = !pHBInfo || !pHBm
                               ? static_cast<int>(SPI_OTHER_ERROR)
                               : guarded(SPI_NO_MEMORY, SPI_OTHER_ERROR, [&] {
                                     failIfChosen(answers, "GetPicture");
                                     return answerPicture(answers, flag, progressCallback,
                                                          progressData, blocks);
                                 });
        log(callOf("GetPicture", buf, len, flag) + " " + hexOf(blocks.info.get()) + " " +
            hexOf(blocks.pixels.get()));
        if (blocks.info) {
            handedOut = {blocks.info.get(), blocks.pixels.get()};
            *pHBInfo = blocks.info.release();
            *pHBm = blocks.pixels.release();
        }
        return result;
    });
}

// Exported by the variant withpreview only.
int WINAPI GetPreview(LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                      SusieProgressCallback progressCallback, long progressData) {
    clear(pHBInfo);
    clear(pHBm);
    return guarded(SPI_NO_MEMORY, SPI_OTHER_ERROR, [&] {
        log(callOf("GetPreview", buf, len, flag));
        const Answers answers = answersFor(buf, flag);
        failIfChosen(answers, "GetPreview");
        if (answers.text("preview", "-1") != "ok") {
            return static_cast<int>(answers.number("preview", SPI_NO_FUNCTION));
        }
        if (!pHBInfo || !pHBm) {
            return static_cast<int>(SPI_OTHER_ERROR);
        }
        PictureBlocks blocks;
        const int result = answerPicture(answers.Prefixed("preview-"), flag, progressCallback,
                                         progressData, blocks);
        if (blocks.info) {
            *pHBInfo = blocks.info.release();
            *pHBm = blocks.pixels.release();
        }
        return result;
    });
}

// Each load and release of a copy goes into "<its file name>.modules" with
// the process it happened in, so that a test sees where and when it ran.
// Either may then fail as the answers say ("fault-in" attach or detach).
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH && reason != DLL_PROCESS_DETACH) {
        return TRUE;
    }
    char name[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, name, sizeof name);
    if (length > 0 && length < sizeof name) {
        appendToFile(std::string(name, length) + ".modules",
                     (reason == DLL_PROCESS_ATTACH ? "attach " : "detach ") +
                         std::to_string(GetCurrentProcessId()) + "\n");
    }
    failIfChosen(readAnswers(), reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
    return TRUE;
}
