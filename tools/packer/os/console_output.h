// The packer's standard output and error. Text inside is UTF-8. On Windows,
// where a stream is a console, it is written as UTF-16 with WriteConsoleW,
// so that any path shows as it is; a file or pipe gets the UTF-8 bytes.
// Elsewhere these are std::cout and std::cerr.
#pragma once

#include <ostream>

std::ostream& StandardOutput();
std::ostream& StandardError();
