/*
 * Declares the C-linkage entry points of a plug-in and checks at compile time that each has the
 * type through which a host calls it.
 */
#pragma once

// What a plug-in exports, undecorated: the four functions of the interface and
// the optional GetPreview.

#include "Susie.h"
#include <type_traits>

extern "C" {
int WINAPI GetPluginInfo(int infono, LPSTR buf, int buflen);
int WINAPI IsSupported(LPCSTR filename, DWORD_PTR dw);
int WINAPI GetPictureInfo(LPCSTR buf, long len, unsigned int flag, SusiePictureInfo* info);
int WINAPI GetPicture(LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                      SusieProgressCallback progressCallback, long progressData);
int WINAPI GetPreview(LPCSTR buf, long len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm,
                      SusieProgressCallback progressCallback, long progressData);
}

// The host calls through pointers of these types, where the compiler cannot see a mismatch; a
// changed argument or result stops the build here instead.
static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>);
static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>);
static_assert(std::is_same_v<decltype(&GetPictureInfo), SusieGetPictureInfo>);
static_assert(std::is_same_v<decltype(&GetPicture), SusieGetPicture>);
static_assert(std::is_same_v<decltype(&GetPreview), SusieGetPreview>);
