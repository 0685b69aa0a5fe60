// Loading and releasing the plug-in, and the interface's four calls.
#include "Spi.h"
#include "classes/ComponentPalette.h"
#include "dialogs/Dialogs.h"
#include "sysutils/SysUtils.h"
#include <algorithm>
#include <cstring>

namespace {
// The first bytes of a file that IsSupported's buffer form gives.
const std::size_t FileHeadSize = 2048;

std::wstring CurrentDirectory() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring directory(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, directory.data());
    directory.resize(written < length ? written : 0);
    return directory;
}

std::size_t TextBytes(const char* text) {
    return text ? std::strlen(text) + 1 : 0;
}

// What buf holds for GetPictureInfo and GetPicture: a file's name, or len
// bytes of the file in memory.
std::size_t InputBytes(const char* buf, long len, unsigned int flag) {
    if ((flag & SPI_INPUT_MASK) == SPI_INPUT_MEMORY)
        return buf && len > 0 ? static_cast<std::size_t>(len) : 0;
    return TextBytes(buf);
}

// A local block of the kind plug-ins hand out, holding a copy of the bytes.
HLOCAL LocalCopy(const unsigned char* bytes, std::size_t size) {
    // cppcheck-suppress LocalAllocCalled
    const HLOCAL block = LocalAlloc(LMEM_MOVEABLE, size ? size : 1);
    void* target = block ? LocalLock(block) : nullptr;
    if (!target) {
        if (block)
            LocalFree(block);
        return nullptr;
    }
    if (size)
        std::memcpy(target, bytes, size);
    LocalUnlock(block);
    return block;
}

void CopyInto(unsigned char* data, const void* bytes, std::size_t size) {
    if (size)
        std::memcpy(data, bytes, size);
}
} // namespace

TSpi::TSpi(TComponent* owner) : TComponent(owner) {}

void TSpi::ReportNotLoaded(const char* function) {
    ShowMessage(std::string("PluginがLoadされていません(") + function + ")");
}

TSpi::~TSpi() {
    // Whoever asked to be told about waits may be going too.
    OnWaiting = nullptr;
    FreeSpi();
}

void TSpi::LoadSpi(const std::string& fileName) {
    // The plug-in loaded before is released in the same host, which then
    // serves this one.
    ReleasePlugin();
    FLastFault = TSpiFault::None;
    FFileName = fileName;
    FDirectory = CurrentDirectory();
    FLoaded = FHost || StartHost() ? LoadIntoHost() : 0;
}

void TSpi::FreeSpi() {
    // The library is released before its host goes.
    ReleasePlugin();
    FLastFault = TSpiFault::None;
    FHost.reset();
}

// A library that deadlocks in its DllMain as it goes leaves its host of no
// more use: that host is ended after a moment instead of the call's time.
void TSpi::ReleasePlugin() {
    // A host at a decode takes no other request.
    AbandonDecode();
    if (FHost && PluginLoaded()) {
        FHost->NewRequest(TSpiCall::Free);
        TSpiWait wait = Waiting();
        wait.Timeout = std::min(FTimeout, ReleaseTimeout);
        Answered(*FHost, wait);
    }
    FLoaded = 0;
}

bool TSpi::StartHost() {
    FHost = TSpiHostProcess::Start();
    return FHost != nullptr;
}

std::uint32_t TSpi::LoadIntoHost() {
    const std::size_t directoryBytes = (FDirectory.size() + 1) * sizeof(wchar_t);
    const std::size_t nameBytes = FFileName.size() + 1;
    FHost->NewRequest(TSpiCall::Load);
    unsigned char* data = FHost->RequestData(directoryBytes, nameBytes);
    if (!data)
        return 0;
    CopyInto(data, FDirectory.c_str(), directoryBytes);
    CopyInto(data + directoryBytes, FFileName.c_str(), nameBytes);
    return Answered(*FHost, Waiting()) ? FHost->Reply().Loaded : 0;
}

TSpiHostProcess* TSpi::HostFor(const char* function, std::uint32_t entryPoint) {
    FLastFault = TSpiFault::None;
    if (!PluginLoaded()) {
        ReportNotLoaded(function);
        return nullptr;
    }
    return Has(entryPoint) ? Host() : nullptr;
}

TSpiHostProcess* TSpi::Host() {
    if (FHost && FHost->Running())
        return FHost.get();
    // After a fault, or a host ended from outside while it waited for the
    // next call: a new host, and the same plug-in in it.
    FHost.reset();
    if (!StartHost() || LoadIntoHost() != FLoaded) {
        FHost.reset();
        if (FLastFault == TSpiFault::None)
            FLastFault = TSpiFault::Crashed;
        return nullptr;
    }
    return FHost.get();
}

bool TSpi::Answered(TSpiHostProcess& host, const TSpiWait& wait) {
    FLastFault = host.Exchange(wait);
    if (FLastFault == TSpiFault::None)
        return true;
    FHost.reset();
    return false;
}

int TSpi::FaultResult() const {
    return FLastFault == TSpiFault::Abandoned ? SPI_ABORT : SPI_OTHER_ERROR;
}

TSpiWait TSpi::Waiting() {
    TSpiWait wait;
    wait.Timeout = FTimeout;
    if (OnWaiting)
        wait.Abandon = [this, waiting = OnWaiting] {
            bool abandon = false;
            waiting(this, abandon);
            return abandon;
        };
    return wait;
}

int TSpi::GetPluginInfo(int infono, char* buf, int buflen) {
    TSpiHostProcess* host = HostFor("GetPluginInfo", SpiHasGetPluginInfo);
    if (!host)
        return 0;
    TSpiRequest& request = host->NewRequest(TSpiCall::GetPluginInfo);
    request.Number = infono;
    request.Length = buflen;
    const std::size_t size = buf && buflen > 0 ? static_cast<std::size_t>(buflen) : 0;
    unsigned char* data = host->RequestData(size, 0);
    if (!data)
        return 0;
    CopyInto(data, buf, size);
    if (!Answered(*host, Waiting()))
        return 0;
    // Without the buffer back there is no answer.
    const unsigned char* answer = host->ReplyData(0, size);
    if (size && (!answer || host->Reply().InfoSize != size))
        return 0;
    CopyInto(reinterpret_cast<unsigned char*>(buf), answer, size);
    return host->Reply().Result;
}

int TSpi::IsSupported(char* filename, unsigned long dw) {
    TSpiHostProcess* host = HostFor("IsSpported", SpiHasIsSupported);
    if (!host)
        return 0;
    TSpiRequest& request = host->NewRequest(TSpiCall::IsSupported);
    // A high word of zero makes dw a file handle, which the host needs a copy of.
    const bool fileHandle = HIWORD(dw) == 0;
    const std::size_t nameBytes = TextBytes(filename);
    const std::size_t headBytes = fileHandle ? 0 : FileHeadSize;
    unsigned char* data = host->RequestData(nameBytes, headBytes);
    if (!data)
        return 0;
    // Only a request that is sent gives the host a handle, which it closes.
    if (fileHandle)
        request.FileHandle = host->ShareHandle(reinterpret_cast<HANDLE>(dw));
    CopyInto(data, filename, nameBytes);
    CopyInto(data + nameBytes, reinterpret_cast<const void*>(dw), headBytes);
    return Answered(*host, Waiting()) ? host->Reply().Result : 0;
}

int TSpi::GetPictureInfo(char* buf, long len, unsigned int flag, PictureInfo* lpInfo) {
    TSpiHostProcess* host = HostFor("GetPictureInfo", SpiHasGetPictureInfo);
    if (!host)
        return -1;
    if (!RequestInput(*host, TSpiCall::GetPictureInfo, buf, len, flag))
        return SPI_NO_MEMORY;
    return AnswerRecord(*host, lpInfo);
}

int TSpi::GetPictureInfo(const std::wstring& fileName, PictureInfo* lpInfo) {
    TSpiHostProcess* host = HostFor("GetPictureInfo", SpiHasGetPictureInfo);
    if (!host)
        return -1;
    if (!RequestFile(*host, TSpiCall::Describe, fileName))
        return SPI_NO_MEMORY;
    return AnswerRecord(*host, lpInfo);
}

int TSpi::AnswerRecord(TSpiHostProcess& host, PictureInfo* lpInfo) {
    RequestRecord(host, lpInfo);
    if (!Answered(host, Waiting()))
        return FaultResult();
    TakeRecord(host, lpInfo);
    return host.Reply().Result;
}

void TSpi::RequestRecord(TSpiHostProcess& host, const PictureInfo* lpInfo) {
    // The plug-in gets the record as it stands: one that fails may leave it so.
    TSpiRequest& request = host.Request();
    request.HasInfo = lpInfo != nullptr;
    if (lpInfo)
        request.Info = *lpInfo;
}

void TSpi::TakeRecord(const TSpiHostProcess& host, PictureInfo* lpInfo) {
    if (!lpInfo)
        return;
    // A text block the plug-in handed out lives in the host, which freed it.
    const HLOCAL text = lpInfo->hInfo;
    *lpInfo = host.Reply().Info;
    lpInfo->hInfo = text;
}

bool TSpi::RequestInput(TSpiHostProcess& host, TSpiCall call, const char* buf, long len,
                        unsigned int flag) {
    TSpiRequest& request = host.NewRequest(call);
    request.Length = len;
    request.Flag = flag;
    const std::size_t inputBytes = InputBytes(buf, len, flag);
    unsigned char* data = host.RequestData(inputBytes, 0);
    if (!data)
        return false;
    CopyInto(data, buf, inputBytes);
    return true;
}

bool TSpi::RequestFile(TSpiHostProcess& host, TSpiCall call, const std::wstring& fileName) {
    // By its ANSI path when that names exactly this file and fits the
    // plug-ins' buffers of MAX_PATH; else in memory, under a name no file can
    // have ("|" is never part of one) that keeps the extension plug-ins look
    // at, so that a plug-in that opens it reads no other file.
    std::string name;
    const bool onDisk = ExactShortAnsi(fileName, name);
    if (!onDisk) {
        const std::size_t dot = fileName.find_last_of(L'.');
        std::string extension;
        if (dot == std::wstring::npos || fileName.find(L'\\', dot) != std::wstring::npos ||
            !ExactAnsi(fileName.substr(dot), extension))
            extension.clear();
        name = "|" + extension;
    }
    host.NewRequest(call).Flag = onDisk ? SPI_INPUT_FILE : SPI_INPUT_MEMORY;
    // The host opens the file by its wide path, of any length.
    const std::wstring opened = LongPathForm(fileName);
    const std::size_t fileNameBytes = (opened.size() + 1) * sizeof(wchar_t);
    const std::size_t nameBytes = name.size() + 1;
    unsigned char* data = host.RequestData(fileNameBytes, nameBytes);
    if (!data)
        return false;
    CopyInto(data, opened.c_str(), fileNameBytes);
    CopyInto(data + fileNameBytes, name.c_str(), nameBytes);
    return true;
}

int TSpi::GetPicture(char* buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                     SusieProgressCallback lpPrgressCallback, long lData) {
    TSpiHostProcess* host = HostFor("GetPicture", SpiHasGetPicture);
    if (!host)
        return -1;
    if (!RequestInput(*host, TSpiCall::GetPicture, buf, len, flag))
        return SPI_NO_MEMORY;
    host->Request().Progress = lpPrgressCallback != nullptr;
    TSpiWait wait = Waiting();
    if (lpPrgressCallback)
        wait.Progress = [lpPrgressCallback, lData](int numerator, int denominator) {
            return lpPrgressCallback(numerator, denominator, lData);
        };
    if (!Answered(*host, wait))
        return FaultResult();
    if (host->Reply().Result != SPI_SUCCESS)
        return host->Reply().Result;
    TPictureView picture;
    if (!host->ReplyPicture(picture))
        return SPI_MEMORY_ERROR;
    HLOCAL infoBlock = LocalCopy(picture.Info, picture.InfoSize);
    HLOCAL pixelBlock = LocalCopy(picture.Pixels, picture.PixelSize);
    if (!infoBlock || !pixelBlock || !pHBInfo || !pHBm) {
        for (HLOCAL block : {infoBlock, pixelBlock})
            if (block)
                LocalFree(block);
        return SPI_NO_MEMORY;
    }
    *pHBInfo = infoBlock;
    *pHBm = pixelBlock;
    return SPI_SUCCESS;
}

namespace Spi {
void Register() {
    RegisterComponent("Zelk", "TSpi", [](TComponent* owner) { return new TSpi(owner); });
}
} // namespace Spi
