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

#include "file_system.h"
#include "file_system_calls.h"
#include "os_error.h"
#include "os_messages.h"
#include "temp_name.h"

namespace {

using UniqueDir = UniqueHandle<DIR*, ::closedir>;

int Descriptor(const UniqueOsFile& file) { return static_cast<int>(file.Get()); }

}  // namespace

FileIdentity IdentifyFile(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.directory = S_ISDIR(st.st_mode);
    id.readOnly = (st.st_mode & S_IWUSR) == 0;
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
    const UniqueOsFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) return;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (::fstat(Descriptor(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || page <= 0 ||
        std::uint64_t(st.st_size) >= SIZE_MAX - spare - std::size_t(page))
        return;
    const std::size_t size = std::size_t(st.st_size);
    const std::size_t length = (size + spare + std::size_t(page) - 1) / std::size_t(page) * std::size_t(page);
    // Zero pages for the whole room, then the file over its start: every
    // byte after the file's last one reads as zero, in its last page and
    // beyond it.
    void* room = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return;
    if (::mmap(room, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, Descriptor(file), 0) != room) {
        ::munmap(room, length);
        return;
    }
    base_ = room;
    size_ = size;
    length_ = length;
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

InputFile::InputFile(const std::string& path) {
    file_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file_) throw FileError(packer_os_msg::kCannotOpen, LastOsError());
    struct stat st {};
    if (::fstat(Descriptor(file_), &st) == 0 && S_ISREG(st.st_mode)) {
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

bool Alive(std::uint64_t pid) {
    if (pid == 0 || pid > std::uint64_t(INT_MAX)) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

std::uint64_t CurrentProcessId() { return std::uint64_t(::getpid()); }

std::string OutputTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

void RemoveStaleTemps(const std::string& target) {
    const std::string folder = FolderOf(target), name = target.substr(NameStart(target));
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) return;  // creating the file will say why
    const std::uint64_t self = CurrentProcessId();
    while (const dirent* entry = ::readdir(dir.Get())) {
        const auto owner = TempOwner(entry->d_name, name);
        if (!owner || (*owner != self && Alive(*owner))) continue;
        const std::string path = folder + "/" + entry->d_name;
        const UniqueOsFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        if (file && ::fstat(Descriptor(file), &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(Descriptor(file), LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
    }
}

UniqueOsFile CreateTempFile(const std::string& temp, const std::string& target, std::uint32_t& error) {
    UniqueOsFile file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file) {
        error = LastOsError();
        return file;
    }
    (void)::flock(Descriptor(file), LOCK_EX | LOCK_NB);
    // A replaced file keeps its permissions.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(Descriptor(file), st.st_mode & 07777);
    return file;
}

void StartWriteBack([[maybe_unused]] std::intptr_t file, [[maybe_unused]] std::uint64_t at,
                    [[maybe_unused]] std::size_t count) {
#ifdef SYNC_FILE_RANGE_WRITE
    (void)::sync_file_range(static_cast<int>(file), off_t(at), off_t(count), SYNC_FILE_RANGE_WRITE);
#endif
}

std::uint32_t FlushToDisk(std::intptr_t file) { return ::fsync(static_cast<int>(file)) == 0 ? 0 : LastOsError(); }

std::uint32_t CloseFile(std::intptr_t file) { return ::close(static_cast<int>(file)) == 0 ? 0 : LastOsError(); }

std::uint32_t RenameOver(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastOsError();
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }
