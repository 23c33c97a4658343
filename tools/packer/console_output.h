// The packer's standard output and error. Text inside is UTF-8. On Windows,
// where a stream is a console, it is written as UTF-16 with WriteConsoleW,
// so that any path shows as it is; a file or pipe gets the UTF-8 bytes.
// Elsewhere these are std::cout and std::cerr.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

std::ostream& StandardOutput();
std::ostream& StandardError();

// The length of the longest start of `text` that does not end inside a
// UTF-8 sequence: what may be converted now, the rest waiting for its bytes.
std::size_t CompleteUtf8Prefix(const std::string& text);
