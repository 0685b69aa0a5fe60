#pragma once

#include "PictureSource.h"

#include <cstddef>
#include <vector>

// All the bytes of a picture: the host's memory as it stands, or the file's
// from the offset on, read whole.
class PictureBytes {
public:
    explicit PictureBytes(const PictureSource& source);
    PictureBytes(const PictureBytes&) = delete;
    PictureBytes& operator=(const PictureBytes&) = delete;

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::vector<unsigned char> read_;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Whether the picture starts as a JPEG file does.
bool startsAsJpeg(const PictureSource& source);
