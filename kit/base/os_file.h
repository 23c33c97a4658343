// An open file of the operating system in its owner: a HANDLE on Windows, a
// descriptor elsewhere, carried as an integer so that portable headers need
// no system header. The platform files convert it (os_file_win.cpp,
// os_file_posix.cpp).
#pragma once

#include <cstdint>

#include "handle.h"

void CloseOsFile(std::intptr_t file);

using UniqueOsFile = UniqueHandle<std::intptr_t, CloseOsFile, -1>;
