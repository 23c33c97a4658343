// What the container encoder's finders report for a position: a match, how
// many bytes and how far back.
#pragma once

#include <cstdint>

namespace containerenc {

struct Match {
    std::int32_t length = 0;
    std::int32_t distance = 0;
};

}  // namespace containerenc
