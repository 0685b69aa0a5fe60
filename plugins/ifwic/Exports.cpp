// The four functions a Susie host calls.

#include "../SusieExports.h"
#include "Dib.h"
#include "FileStart.h"
#include "Formats.h"
#include "PluginInfo.h"
#include "RecentPicture.h"
#include "SpiError.h"
#include "WicPicture.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Nothing may be thrown back into the host.
template <class Call> int answerOf(Call call) {
    try {
        return call();
    } catch (const SpiError& error) {
        return error.result();
    } catch (const std::bad_alloc&) {
        return SPI_NO_MEMORY;
    } catch (...) {
        return SPI_OTHER_ERROR;
    }
}

WORD densityOf(double dpi) {
    return static_cast<WORD>(std::min(std::lround(dpi), 0xFFFFL));
}

SusiePictureInfo describe(const WicPicture& picture) {
    const Resolution dpi = picture.resolution();
    SusiePictureInfo described{};
    described.width = static_cast<long>(picture.width());
    described.height = static_cast<long>(picture.height());
    described.x_density = densityOf(dpi.x);
    described.y_density = densityOf(dpi.y);
    described.colorDepth = static_cast<short>(picture.bitsPerPixel());
    return described;
}

// For a host's next GetPictureInfo: a picture that cannot be described is
// simply not remembered, and its decode goes on.
std::optional<SusiePictureInfo> describeIfAble(const WicPicture& picture) {
    try {
        return describe(picture);
    } catch (const SpiError&) {
        return std::nullopt;
    }
}

void clear(HLOCAL* handle) {
    if (handle) {
        *handle = nullptr;
    }
}

} // namespace

int WINAPI GetPluginInfo(int infono, LPSTR buf, int buflen) {
    return copyPluginInfo(infono, buf, buflen);
}

// dw is a file handle when its high word is zero, else the file's first 2 KB.
int WINAPI IsSupported(LPCSTR, DWORD_PTR dw) {
    if (HIWORD(dw) != 0) {
        return hasKnownSignature(reinterpret_cast<const unsigned char*>(dw), kSignatureBytes);
    }
    unsigned char head[kSignatureBytes] = {};
    const std::size_t read = readFileStart(reinterpret_cast<HANDLE>(dw), head, sizeof head);
    return hasKnownSignature(head, read);
}

int WINAPI GetPictureInfo(LPCSTR buf, long len, unsigned int flag, SusiePictureInfo* info) {
    return answerOf([&] {
        if (!info) {
            throw SpiError(SPI_OTHER_ERROR);
        }
        const PictureSource source{buf, len, flag};
        const std::optional<SusiePictureInfo> recalled = recallDescription(source);
        *info = recalled ? *recalled : describe(WicPicture(source));
        return SPI_SUCCESS;
    });
}

int WINAPI GetPicture(LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                      SusieProgressCallback progressCallback, long progressData) {
    clear(pHBInfo);
    clear(pHBm);
    return answerOf([&] {
        if (!pHBInfo || !pHBm) {
            throw SpiError(SPI_OTHER_ERROR);
        }
        const PictureSource source{buf, len, flag};
        // Stamped before it is read: a file changed meanwhile is not taken for this one.
        const std::optional<FileStamp> file = stampOf(source);
        const WicPicture picture(source);
        // Described only to be remembered, which takes a stamp: a picture in memory has none.
        const std::optional<SusiePictureInfo> described =
            file ? describeIfAble(picture) : std::nullopt;
        DibBlocks dib = renderDib(picture, Progress(progressCallback, progressData));
        if (described) {
            rememberDescription(*file, *described);
        }
        *pHBInfo = dib.header.release();
        *pHBm = dib.bits.release();
        return SPI_SUCCESS;
    });
}
