// Where a UTF-8 text may be cut without splitting a character: the
// console output converts what is complete and keeps the rest for later.
#pragma once

#include <cstddef>
#include <string>

// The length of the longest start of `text` that does not end inside a
// UTF-8 sequence: what may be converted now, the rest waiting for its bytes.
std::size_t CompleteUtf8Prefix(const std::string& text);
