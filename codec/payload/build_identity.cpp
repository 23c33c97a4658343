// A build's identity.
#include "build_identity.h"

namespace payload {

BuildIdentity IdentityOf(const std::uint8_t* bytes, std::size_t size) {
    // Sha256 writes straight into identity.sha256, so the two digest sizes must agree at compile
    // time.
    static_assert(kSha256DigestSize == kSha256Size);
    BuildIdentity identity;
    identity.size = std::uint32_t(size);
    Sha256(bytes, size, identity.sha256);
    return identity;
}

}  // namespace payload
