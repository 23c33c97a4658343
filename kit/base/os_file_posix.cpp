// Files held as integers: they are descriptors.
#include <unistd.h>

#include <cerrno>

#include "os_file.h"

// Descriptors carried as integers are narrowed back to int for each call, and both loops keep
// calling until the whole count is moved, retrying any call that EINTR interrupted.
void CloseOsFile(std::intptr_t file) { ::close(static_cast<int>(file)); }

std::size_t ReadOsFile(std::intptr_t file, void* buffer, std::size_t count, std::uint32_t& error) {
    error = 0;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(static_cast<int>(file), static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 is the end of the data and leaves error at 0; a negative result keeps errno
        // and stops, so done holds what arrived before it.
        if (n < 0) error = std::uint32_t(errno);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    return done;
}

std::size_t WriteOsFile(std::intptr_t file, const void* buffer, std::size_t count, std::uint32_t& error) {
    error = 0;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(static_cast<int>(file), static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that took nothing sets no errno, so ENOSPC stands in for it.
            error = n < 0 ? std::uint32_t(errno) : std::uint32_t(ENOSPC);
            break;
        }
        done += std::size_t(n);
    }
    return done;
}
