// A game build's identity as a patch set names builds: its size and SHA-256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "patch_set.h"

namespace payload {

// The identity of bytes[0, size); size is at most the format's limit.
BuildIdentity IdentityOf(const std::uint8_t* bytes, std::size_t size);
inline BuildIdentity IdentityOf(const std::vector<std::uint8_t>& build) {
    return IdentityOf(build.data(), build.size());
}

}  // namespace payload
