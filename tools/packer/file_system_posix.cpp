// The packer's file system needs on Linux.
//
// Temporary files: OUT is written as OUT.packer-tmp-<pid>, created with
// O_EXCL and locked with flock() for as long as it is open. A run that is
// killed outright (SIGKILL, a power cut) leaves its file behind; the next
// run writing OUT removes every OUT.packer-tmp-<pid> that nobody holds
// locked and whose pid is not alive (or is its own: it has made none yet).
// Both tests are needed: the lock alone would take a file whose writer has
// not locked it yet, the pid alone a file of a writer in another pid
// namespace. A pid reused since keeps a stale file until it ends; the file
// is never mistaken for the output.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "exceptions.h"
#include "file_system.h"
#include "interrupt.h"
#include "messages.h"
#include "os_error.h"
#include "temp_name.h"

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

InputFile::InputFile(const std::string& path) {
    file_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file_) throw FileError(packer_msg::kCannotOpen, LastOsError());
    struct stat st {};
    if (::fstat(static_cast<int>(file_.Get()), &st) == 0 && S_ISREG(st.st_mode)) {
        regular_ = true;
        size_ = std::uint64_t(st.st_size);
    }
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Alive(std::uint64_t pid) {
    if (pid == 0 || pid > std::uint64_t(INT_MAX)) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

void OutputFile::RemoveStaleTemps() const {
    const std::string folder = FolderOf(target_), name = NameOf(target_);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;  // creating the file will say why
    const std::uint64_t self = std::uint64_t(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const auto owner = TempOwner(entry->d_name, name);
        if (!owner || (*owner != self && Alive(*owner))) continue;
        const std::string path = folder + "/" + entry->d_name;
        UniqueOsFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        if (file && ::fstat(static_cast<int>(file.Get()), &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(static_cast<int>(file.Get()), LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

OutputFile::OutputFile(const std::string& target) : target_(ResolveLinks(target)) {
    RemoveStaleTemps();
    temp_ = TempPathFor(target_, std::uint64_t(::getpid()));
    file_.Reset(::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file_) throw FileError(FormatMessage1(packer_msg::kCannotMakeTemp, NameOf(temp_)), LastOsError());
    open_ = true;
    interruptSlot_ = RegisterTempFile(temp_);
    (void)::flock(static_cast<int>(file_.Get()), LOCK_EX | LOCK_NB);
    // A replaced file keeps its permissions.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(static_cast<int>(file_.Get()), st.st_mode & 07777);
}

OutputFile::~OutputFile() { Discard(); }

std::size_t OutputFile::Write(const void* buffer, std::size_t count) {
    if (error_ != 0) return 0;
    const std::size_t done = WriteOsFile(file_.Get(), buffer, count, error_);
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
    Check();
    if (::fsync(static_cast<int>(file_.Get())) != 0) {
        const std::uint32_t error = LastOsError();
        Discard();
        throw FileError(packer_msg::kCannotWrite, error);
    }
    if (::close(static_cast<int>(file_.Release())) != 0) {
        const std::uint32_t error = LastOsError();
        Discard();
        throw FileError(packer_msg::kCannotWrite, error);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const std::uint32_t error = LastOsError();
        Discard();
        throw FileError(packer_msg::kCannotReplace, error);
    }
    UnregisterTempFile(interruptSlot_);
    interruptSlot_ = -1;
    open_ = false;
}

void OutputFile::Discard() {
    file_.Reset();
    UnregisterTempFile(interruptSlot_);
    interruptSlot_ = -1;
    if (open_) ::unlink(temp_.c_str());
    open_ = false;
}
