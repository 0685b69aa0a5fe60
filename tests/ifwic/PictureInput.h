#pragma once

#include "Susie.h"
#include "TempFile.h"

#include <memory>
#include <vector>

enum class InputForm {
    Memory,       // the file's image in memory
    File,         // a file name, the picture at offset 0
    FileAtOffset, // a file name, the picture after another program's header
};

// A picture as GetPictureInfo and GetPicture take it: buf, len and flag.
class PictureInput {
public:
    PictureInput(const std::vector<BYTE>& bytes, InputForm form);

    LPCSTR buf() const;
    long len() const { return len_; }
    unsigned int flag() const { return file_ ? SPI_INPUT_FILE : SPI_INPUT_MEMORY; }

private:
    std::vector<BYTE> bytes_;
    std::unique_ptr<TempFile> file_;
    long len_;
};
