/*
 * Loads the plug-in on the first call of loaded and resolves its five exports, throwing
 * std::runtime_error when the library or an export is missing. The one instance owns the module,
 * which keeps the function pointers valid.
 */
#include "SpiPlugin.h"

#include <stdexcept>
#include <string>

namespace {

template <class Function> Function exported(HMODULE module, const char* name) {
    FARPROC function = GetProcAddress(module, name);
    if (!function) {
        throw std::runtime_error(std::string("ifwic.spi does not export ") + name);
    }
    return reinterpret_cast<Function>(function);
}

} // namespace

const SpiPlugin& SpiPlugin::loaded() {
    static const SpiPlugin plugin(load(IFWIC_PATH));
    return plugin;
}

SpiPlugin::Module SpiPlugin::load(const char* path) {
    Module module(LoadLibraryA(path));
    if (!module) {
        throw std::runtime_error(std::string("cannot load ") + path);
    }
    return module;
}

// The parameter owns the library during the lookups, so it is freed if one throws; module_ is
// declared last and takes it over afterwards.
SpiPlugin::SpiPlugin(Module module)
    : getPluginInfo(exported<SusieGetPluginInfo>(module.get(), "GetPluginInfo")),
      isSupported(exported<SusieIsSupported>(module.get(), "IsSupported")),
      getPictureInfo(exported<SusieGetPictureInfo>(module.get(), "GetPictureInfo")),
      getPicture(exported<SusieGetPicture>(module.get(), "GetPicture")),
      getPreview(exported<SusieGetPreview>(module.get(), "GetPreview")),
      module_(std::move(module)) {}
