// TFileStream over POSIX file descriptors (the packer on Linux).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/exceptions.h"
#include "kit/file_stream.h"

// TFileStream keeps one descriptor in fd_, opened here according to the mode, moved through read
// and write loops that retry EINTR, and released by Close or the destructor; Close sets fd_ to -1
// before closing, so a second Close, or the destructor after a failed Close, does nothing.
TFileStream::TFileStream(const std::string& path, unsigned mode) {
    int flags = O_RDONLY;
    // fmCreate and fmCreateNew must match the whole mode; any other mode with the fmOpenReadWrite
    // bit opens read-write, creating a missing file, and every other mode opens read only.
    if (mode == fmCreate) flags = O_RDWR | O_CREAT | O_TRUNC;
    else if (mode == fmCreateNew) flags = O_WRONLY | O_CREAT | O_EXCL;
    else if (mode & fmOpenReadWrite) flags = O_RDWR | O_CREAT;
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // Reading an existing file fails to open it; the other modes fail to make it.
        if (mode == fmOpenRead) throw EFOpenError(FormatMessage1(msg::kFOpenError, path));
        throw EFCreateError(FormatMessage1(msg::kFCreateError, path));
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw EWriteError(msg::kWriteError);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 or any error but EINTR stops with the bytes so far; no error code is kept.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::int64_t TFileStream::Size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

void TFileStream::Flush() {
    if (::fsync(fd_) != 0) throw EWriteError(msg::kWriteError);
}
