#pragma once

#include "Susie.h"

#include <memory>

// The built ifwic.spi, loaded and looked up the way the program's host does.
class SpiPlugin {
public:
    // The one instance the tests share.
    static const SpiPlugin& loaded();

    SusieGetPluginInfo getPluginInfo;
    SusieIsSupported isSupported;
    SusieGetPictureInfo getPictureInfo;
    SusieGetPicture getPicture;
    SusieGetPreview getPreview;

private:
    struct ModuleFreer {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };
    using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

    static Module load(const char* path);
    explicit SpiPlugin(Module module);

    Module module_;
};
