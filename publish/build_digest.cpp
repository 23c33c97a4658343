// Digesting builds in memory and as they are decoded.
#include "build_digest.h"

#include <algorithm>
#include <cstring>

namespace publish {

Sha256Digest Sha256Of(const void* data, std::size_t size) {
    Sha256Digest digest;
    Sha256(data, size, digest.data());
    return digest;
}

Sha256Digest Sha256Of(const payload::BuildIdentity& identity) {
    Sha256Digest digest;
    // Copies exactly kSha256DigestSize bytes from the identity's hash.
    std::copy(identity.sha256, identity.sha256 + digest.size(), digest.begin());
    return digest;
}

void DigestStream::Counted(const std::uint8_t* bytes, std::size_t size) {
    // After the first mismatch, same_ stays false and the comparison is skipped. The size test
    // comes first, so memcmp never reads past the expected bytes; a write that runs beyond them
    // counts as a difference. A zero-size write leaves the result as it was.
    if (expected_ && same_)
        same_ = size <= expected_->size() - Length() &&
                (size == 0 || std::memcmp(bytes, expected_->data() + Length(), size) == 0);
    // The hash is updated whether or not the bytes match.
    sha_.Update(bytes, size);
}

BuildDigest DigestStream::Finish() {
    BuildDigest build{Length(), Crc(), {}};
    sha_.Finish(build.sha256.data());
    return build;
}

BuildDigest DigestOf(const std::vector<std::uint8_t>& build) {
    DigestStream digest;
    // The build goes through the same counting stream that a decode writes to, so its size, CRC
    // and hash are taken the same way.
    digest.Write(build.data(), build.size());
    return digest.Finish();
}

}  // namespace publish
