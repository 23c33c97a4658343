// TFileStream over POSIX file descriptors: opening, size, flush and close
// (the transfers are in file_stream.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exceptions.h"
#include "file_stream.h"

namespace {

int Native(const UniqueOsFile& file) { return static_cast<int>(file.Get()); }

}  // namespace

TFileStream::TFileStream(const std::string& path, unsigned mode) {
    int flags = O_RDONLY;
    if (mode == fmCreate)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    else if (mode == fmCreateNew)
        flags = O_WRONLY | O_CREAT | O_EXCL;
    else if (mode & fmOpenReadWrite)
        flags = O_RDWR | O_CREAT;
    file_.Reset(::open(path.c_str(), flags | O_CLOEXEC, 0666));
    if (!file_) {
        // Reading an existing file fails to open it; the other modes fail to make it.
        if (mode == fmOpenRead) throw EFOpenError(FormatText(kit_text::kFOpenError, path));
        throw EFCreateError(FormatText(kit_text::kFCreateError, path));
    }
}

TFileStream::~TFileStream() = default;

void TFileStream::Close() {
    if (!file_) return;
    if (::close(static_cast<int>(file_.Release())) != 0) throw EWriteError(kit_text::kWriteError);
}

std::int64_t TFileStream::Size() const {
    struct stat st {};
    return ::fstat(Native(file_), &st) == 0 ? st.st_size : -1;
}

void TFileStream::Flush() {
    if (::fsync(Native(file_)) != 0) throw EWriteError(kit_text::kWriteError);
}
