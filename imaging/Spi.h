#pragma once

#include "classes/Component.h"
#include "Susie.h"
#include <string>

class TBitmap;

// Hosts one import plug-in at a time: loads the library by name, forwards
// the interface's four calls to it, and turns a picture it decodes into a
// bitmap. A call while no plug-in is loaded says so in a message box.
class TSpi : public TComponent {
public:
    using PictureInfo = SusiePictureInfo;

    explicit TSpi(TComponent* owner);
    ~TSpi() override;

    void LoadSpi(const std::string& fileName);
    void FreeSpi();
    bool PluginLoaded() const { return FModule != nullptr; }

    int GetPluginInfo(int infono, char* buf, int buflen);
    int IsSupported(char* filename, unsigned long dw);
    int GetPictureInfo(char* buf, long len, unsigned int flag, PictureInfo* lpInfo);
    int GetPicture(char* buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                   SusieProgressCallback lpPrgressCallback, long lData);

    // The plug-in reads a file by its ANSI path only when that names exactly
    // this file; any other file is read here by its exact name and handed
    // over in memory, which every "00IN" plug-in accepts.

    // Decodes the file into the bitmap; 0 on success, else the plug-in's
    // error code. On failure the bitmap keeps what it held. On success
    // bitCount, when given, receives the decoded picture's bits per pixel.
    int GetBitmap(TBitmap* bitmap, const std::wstring& fileName, int* bitCount = nullptr);
    // Fills the record from the file; the plug-in's result.
    int GetPictureInfo(const std::wstring& fileName, PictureInfo* lpInfo);

private:
    HMODULE FModule = nullptr;
    SusieGetPluginInfo FGetPluginInfo = nullptr;
    SusieIsSupported FIsSupported = nullptr;
    SusieGetPictureInfo FGetPictureInfo = nullptr;
    SusieGetPicture FGetPicture = nullptr;
};

namespace Spi {
void Register();
}
