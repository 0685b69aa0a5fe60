/*
 * Keeps the description of one picture together with the stamp of its file, and gives it out while
 * a fresh stamp of the file asked about still equals the kept one. Storing replaces the previous
 * entry. The slot is shared between threads: writers take the lock exclusively, readers share it.
 */
#include "RecentPicture.h"

namespace {

struct Remembered {
    FileStamp file;
    SusiePictureInfo described;
};

// Hosts may call from more than one thread.
SRWLOCK lock = SRWLOCK_INIT;
std::optional<Remembered> recent;

// The widening comes before the shift, as shifting a 32-bit value by 32 is undefined; high 1 and
// low 2 give 4294967298.
ULONGLONG joined(DWORD high, DWORD low) {
    return (ULONGLONG{high} << 32) | low;
}

} // namespace

bool FileStamp::operator==(const FileStamp& other) const {
    return name == other.name && offset == other.offset && size == other.size &&
           written == other.written;
}

std::optional<FileStamp> stampOf(const PictureSource& source) {
    if (!source.buf || (source.flag & SPI_INPUT_MASK) != SPI_INPUT_FILE) {
        return std::nullopt;
    }
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExA(source.buf, GetFileExInfoStandard, &attributes)) {
        return std::nullopt;
    }
    return FileStamp{source.buf, source.len,
                     joined(attributes.nFileSizeHigh, attributes.nFileSizeLow),
                     joined(attributes.ftLastWriteTime.dwHighDateTime,
                            attributes.ftLastWriteTime.dwLowDateTime)};
}

void rememberDescription(const FileStamp& file, const SusiePictureInfo& described) {
    AcquireSRWLockExclusive(&lock);
    recent = Remembered{file, described};
    ReleaseSRWLockExclusive(&lock);
}

std::optional<SusiePictureInfo> recallDescription(const PictureSource& source) {
    // The disk is asked before the lock is taken, so a slow drive does not hold up other threads.
    const std::optional<FileStamp> file = stampOf(source);
    if (!file) {
        return std::nullopt;
    }
    std::optional<SusiePictureInfo> described;
    AcquireSRWLockShared(&lock);
    if (recent && recent->file == *file) {
        // Copied under the lock, so no writer can replace the entry halfway through.
        described = recent->described;
    }
    ReleaseSRWLockShared(&lock);
    return described;
}
