// Files held as integers: they are HANDLEs. Transfers go in pieces of at
// most 1 GiB, as ReadFile and WriteFile count in 32 bits.
#include <windows.h>

#include <algorithm>

#include "os_file.h"

namespace {

HANDLE Native(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }
DWORD Piece(std::size_t left) { return DWORD(std::min<std::size_t>(left, 1u << 30)); }

}  // namespace

void CloseOsFile(std::intptr_t file) { ::CloseHandle(Native(file)); }

std::size_t ReadOsFile(std::intptr_t file, void* buffer, std::size_t count, std::uint32_t& error) {
    error = 0;
    std::size_t done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!::ReadFile(Native(file), static_cast<char*>(buffer) + done, Piece(count - done), &got, nullptr)) {
            const DWORD code = ::GetLastError();
            if (code != ERROR_BROKEN_PIPE) error = code;  // a pipe's writer closing is its end
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::size_t WriteOsFile(std::intptr_t file, const void* buffer, std::size_t count, std::uint32_t& error) {
    error = 0;
    std::size_t done = 0;
    while (done < count) {
        DWORD put = 0;
        if (!::WriteFile(Native(file), static_cast<const char*>(buffer) + done, Piece(count - done), &put, nullptr)) {
            error = ::GetLastError();
            break;
        }
        if (put == 0) {
            error = ERROR_DISK_FULL;
            break;
        }
        done += put;
    }
    return done;
}
