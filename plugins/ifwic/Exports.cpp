// The functions a Susie host calls.

#include "../SusieExports.h"
#include "Dib.h"
#include "ExifOrientation.h"
#include "FileStart.h"
#include "Formats.h"
#include "JpegPicture.h"
#include "PictureBytes.h"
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

// Of the picture as it is shown, turned as its orientation says.
template <class Picture> SusiePictureInfo describe(const Picture& picture) {
    const bool sideways = turnsSideways(picture.orientation());
    const Resolution dpi = picture.resolution();
    SusiePictureInfo described{};
    described.width = static_cast<long>(sideways ? picture.height() : picture.width());
    described.height = static_cast<long>(sideways ? picture.width() : picture.height());
    described.x_density = densityOf(sideways ? dpi.y : dpi.x);
    described.y_density = densityOf(sideways ? dpi.x : dpi.y);
    described.colorDepth = static_cast<short>(picture.bitsPerPixel());
    return described;
}

SusiePictureInfo describeSource(const PictureSource& source) {
    return startsAsJpeg(source) ? describe(JpegPicture(source)) : describe(WicPicture(source));
}

// For a host's next GetPictureInfo: a picture that cannot be described is
// simply not remembered, and its decode goes on.
template <class Picture> std::optional<SusiePictureInfo> describeIfAble(const Picture& picture) {
    try {
        return describe(picture);
    } catch (const SpiError&) {
        return std::nullopt;
    }
}

// Hands the rendered picture out, and remembers the whole picture's
// description when the file has a stamp (a picture in memory has none).
template <class Picture, class Render>
void handOut(const Picture& picture, const std::optional<FileStamp>& file, Render render,
             HLOCAL* pHBInfo, HLOCAL* pHBm) {
    const std::optional<SusiePictureInfo> described =
        file ? describeIfAble(picture) : std::nullopt;
    DibBlocks dib = render();
    if (described) {
        rememberDescription(*file, *described);
    }
    *pHBInfo = dib.header.release();
    *pHBm = dib.bits.release();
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
        *info = recalled ? *recalled : describeSource(source);
        return SPI_SUCCESS;
    });
}

namespace {

// GetPicture, and GetPreview, which decodes a JPEG at the least size that
// serves a thumbnail and every other picture whole.
int handOutPicture(bool preview, LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo,
                   HLOCAL* pHBm, SusieProgressCallback progressCallback, long progressData) {
    clear(pHBInfo);
    clear(pHBm);
    return answerOf([&] {
        if (!pHBInfo || !pHBm) {
            throw SpiError(SPI_OTHER_ERROR);
        }
        const PictureSource source{buf, len, flag};
        // Stamped before it is read: a file changed meanwhile is not taken for this one.
        const std::optional<FileStamp> file = stampOf(source);
        const Progress progress(progressCallback, progressData);
        if (startsAsJpeg(source)) {
            const JpegPicture picture(source);
            const unsigned eighths = preview ? picture.previewEighths() : 8;
            handOut(picture, file, [&] { return picture.render(eighths, progress); }, pHBInfo,
                    pHBm);
        } else {
            const WicPicture picture(source);
            handOut(picture, file, [&] { return renderDib(picture, progress); }, pHBInfo, pHBm);
        }
        return SPI_SUCCESS;
    });
}

} // namespace

int WINAPI GetPicture(LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                      SusieProgressCallback progressCallback, long progressData) {
    return handOutPicture(false, buf, len, flag, pHBInfo, pHBm, progressCallback, progressData);
}

int WINAPI GetPreview(LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                      SusieProgressCallback progressCallback, long progressData) {
    return handOutPicture(true, buf, len, flag, pHBInfo, pHBm, progressCallback, progressData);
}
