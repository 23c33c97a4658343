// Reading the start already read, then the rest of the input.
#include "resumed_input.h"

#include <algorithm>
#include <cstdint>

namespace packer {

std::size_t ResumedInput::Read(void* buffer, std::size_t count) {
    const std::size_t fromStart = std::min(count, start_.size() - at_);
    std::copy(start_.begin() + std::ptrdiff_t(at_), start_.begin() + std::ptrdiff_t(at_ + fromStart),
              static_cast<std::uint8_t*>(buffer));
    at_ += fromStart;
    return fromStart +
           (count > fromStart ? rest_.Read(static_cast<std::uint8_t*>(buffer) + fromStart, count - fromStart) : 0);
}

}  // namespace packer
