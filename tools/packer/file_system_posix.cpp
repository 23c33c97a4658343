// The packer's file system needs on Linux.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "exceptions.h"
#include "file_system.h"
#include "messages.h"

FileIdentity IdentifyFile(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.directory = S_ISDIR(st.st_mode);
    id.device = std::uint64_t(st.st_dev);
    id.index = std::uint64_t(st.st_ino);
    return id;
}

MappedInput::MappedInput(const std::string& path, std::size_t spare) {
    // Only a regular file is opened here: opening a named pipe would wait
    // for its writer, and closing it again would lose what was sent. Should
    // the name change to a pipe in between, O_NONBLOCK keeps the open from
    // waiting and the check below turns it down.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && page > 0 &&
        std::uint64_t(st.st_size) < SIZE_MAX - spare - std::size_t(page)) {
        const std::size_t size = std::size_t(st.st_size);
        const std::size_t length = (size + spare + std::size_t(page) - 1) / std::size_t(page) * std::size_t(page);
        // Zero pages for the whole room, then the file over its start: every
        // byte after the file's last one reads as zero, in its last page and
        // beyond it.
        void* room = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room != MAP_FAILED) {
            if (::mmap(room, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) == room) {
                base_ = room;
                size_ = size;
                length_ = length;
            } else {
                ::munmap(room, length);
            }
        }
    }
    ::close(fd);
}

MappedInput::~MappedInput() {
    if (base_) ::munmap(base_, length_);
}

std::string OwnExecutableDir() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || std::size_t(n) >= sizeof buffer) return ".";
    std::string path(buffer, std::size_t(n));
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// A link as target is written through: the file it names is replaced.
std::string ResolveLinks(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(ResolveLinks(target)) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        temp_ = target_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        file_.Reset(::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file_ && errno != EEXIST) break;
    }
    if (!file_) throw EFCreateError(packer_msg::kTempFile);
    open_ = true;
    // A replaced file keeps its permissions.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(static_cast<int>(file_.Get()), st.st_mode & 07777);
}

OutputFile::~OutputFile() { Discard(); }

std::size_t OutputFile::Read(void*, std::size_t) { return 0; }

std::size_t OutputFile::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(static_cast<int>(file_.Get()), static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Writeback of what was just written starts now, while the caller
    // produces the rest, so that Commit's fsync finds little left to wait
    // for. Only a start: a failure here is found by that fsync.
    if (done > 0)
        (void)::sync_file_range(static_cast<int>(file_.Get()), off_t(written_), off_t(done), SYNC_FILE_RANGE_WRITE);
#endif
    written_ += done;
    return done;
}

void OutputFile::Commit() {
    const bool synced = ::fsync(static_cast<int>(file_.Get())) == 0;
    const bool closed = ::close(static_cast<int>(file_.Release())) == 0;
    if (!synced || !closed) {
        Discard();
        throw EWriteError(packer_msg::kWriteFailed);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        Discard();
        throw EWriteError(packer_msg::kReplaceFailed);
    }
    open_ = false;
}

void OutputFile::Discard() {
    file_.Reset();
    if (open_) ::unlink(temp_.c_str());
    open_ = false;
}
