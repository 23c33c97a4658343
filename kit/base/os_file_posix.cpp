// Closing a file held as an integer: it is a descriptor.
#include <unistd.h>

#include "os_file.h"

void CloseOsFile(std::intptr_t file) { ::close(static_cast<int>(file)); }
