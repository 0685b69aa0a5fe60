#pragma once

#include "SavedRegistryKey.h"
#include <string>
#include <windows.h>
#include <shlobj.h>

// Points a folder of the current user's shell (the local application data,
// say) at another folder for the test, where the shell keeps it in the
// registry, so that programs started by the test use it too; puts it back
// when the object goes.
class RedirectedKnownFolder {
public:
    // valueName: the folder's name under User Shell Folders, e.g. "Local AppData".
    RedirectedKnownFolder(REFKNOWNFOLDERID folder, const char* valueName,
                          const std::wstring& path);
    ~RedirectedKnownFolder();
    RedirectedKnownFolder(const RedirectedKnownFolder&) = delete;
    RedirectedKnownFolder& operator=(const RedirectedKnownFolder&) = delete;

    // What the shell now answers for the folder.
    std::wstring Path() const;

private:
    KNOWNFOLDERID folder_;
    std::string valueName_;
    bool existed_ = false;
    RegistryTree::Value previous_;
};
