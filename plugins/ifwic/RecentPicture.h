#pragma once

#include "../Susie.h"
#include "PictureSource.h"

#include <optional>
#include <string>

// A picture file as it stands on disk: its name and offset as the host gave
// them, its size and its last-write time.
struct FileStamp {
    std::string name;
    long offset;
    ULONGLONG size;
    ULONGLONG written;

    bool operator==(const FileStamp& other) const;
};

// The stamp of the file a source names; none for a picture in memory or a
// file that cannot be asked.
std::optional<FileStamp> stampOf(const PictureSource& source);

// What the last GetPicture learnt of its file, so that the GetPictureInfo a
// host asks next for the same file is answered without decoding it again. A
// file whose stamp has changed since is not answered from here.
void rememberDescription(const FileStamp& file, const SusiePictureInfo& described);
std::optional<SusiePictureInfo> recallDescription(const PictureSource& source);
