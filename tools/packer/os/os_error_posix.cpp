// The system's reasons on POSIX: errno and strerror.
#include <cerrno>
#include <cstring>

#include "os_error.h"

std::uint32_t LastOsError() { return std::uint32_t(errno); }

std::string OsErrorText(std::uint32_t code) { return std::strerror(int(code)); }

bool IsNotFoundError(std::uint32_t code) { return code == ENOENT; }
