// Encodes a parse as a container: the header, then flag bytes and tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder.h"
#include "parsed_step.h"

// Follows the parsed steps (PackStep's bits, one per position) from position
// 0 to the end and writes each token (reporting the step kCoding). Raises
// Exception when the token stream would be longer than a container can
// declare.
std::vector<std::uint8_t> WriteContainer(const std::uint8_t* data, std::size_t size, const std::uint32_t* steps,
                                         const ProgressFn& progress = {});
