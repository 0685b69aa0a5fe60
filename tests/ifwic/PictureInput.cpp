/*
 * Turns picture bytes into the buf, len and flag of a plug-in call, either from its own copy in
 * memory or through a temporary file. Whether file_ is set decides both buf and flag, so the two
 * always match.
 */
#include "PictureInput.h"

namespace {

constexpr std::size_t kForeignHeaderSize = 128;

std::vector<BYTE> fileContents(const std::vector<BYTE>& bytes, InputForm form) {
    if (form != InputForm::FileAtOffset) {
        return bytes;
    }
    std::vector<BYTE> contents(kForeignHeaderSize, 0);
    contents.insert(contents.end(), bytes.begin(), bytes.end());
    return contents;
}

} // namespace

PictureInput::PictureInput(const std::vector<BYTE>& bytes, InputForm form)
    : bytes_(bytes),
      file_(form == InputForm::Memory
                ? nullptr
                : std::make_unique<TempFile>("input.bin", fileContents(bytes, form))),
      len_(form == InputForm::Memory         ? static_cast<long>(bytes.size())
           : form == InputForm::FileAtOffset ? static_cast<long>(kForeignHeaderSize)
                                             : 0) {}

LPCSTR PictureInput::buf() const {
    return file_ ? file_->path().c_str() : reinterpret_cast<LPCSTR>(bytes_.data());
}
