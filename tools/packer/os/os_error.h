// The operating system's own reason for a failure, in English, for the
// packer's messages: strerror(errno) on POSIX; on Windows the system's
// message for GetLastError() in English (or the neutral language), as UTF-8
// without its trailing line break and period.
#pragma once

#include <cstdint>
#include <string>

// The calling thread's last error: errno, or GetLastError().
std::uint32_t LastOsError();

std::string OsErrorText(std::uint32_t code);

// True when the code says the file or a folder on its path does not exist.
bool IsNotFoundError(std::uint32_t code);
