// An open file of the operating system in its owner: a HANDLE on Windows, a
// descriptor elsewhere, carried as an integer so that portable headers need
// no system header; and the one read and one write loop over it, which the
// file streams and the packer's files share. The platform files convert it
// (os_file_win.cpp, os_file_posix.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "handle.h"

void CloseOsFile(std::intptr_t file);

// The one read loop: reads into buffer[0, count) until it is full, the file
// or pipe ends, or the system reports an error, retrying short reads (and,
// on POSIX, interrupted ones). Returns the bytes read; `error` is then the
// system's code (errno, GetLastError), or 0 when the data simply ended (a
// pipe whose writer closed included).
std::size_t ReadOsFile(std::intptr_t file, void* buffer, std::size_t count, std::uint32_t& error);

// The one write loop: writes buffer[0, count), retrying short writes.
// Returns the bytes written; when that is fewer than count, `error` is the
// system's code, and a write the system took nothing of is a full disk
// (ENOSPC, ERROR_DISK_FULL).
std::size_t WriteOsFile(std::intptr_t file, const void* buffer, std::size_t count, std::uint32_t& error);

using UniqueOsFile = UniqueHandle<std::intptr_t, CloseOsFile, -1>;
