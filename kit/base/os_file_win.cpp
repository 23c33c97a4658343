// Closing a file held as an integer: it is a HANDLE.
#include <windows.h>

#include "os_file.h"

void CloseOsFile(std::intptr_t file) { ::CloseHandle(reinterpret_cast<HANDLE>(file)); }
