// SHA-256 (FIPS 180-4): the identity of a game build in a patch set. Small
// and portable: the updater hashes the installed file with it, the packer
// the builds it patches from and to and the builds it reports. Bytes may
// come in pieces (Sha256Hasher) or at once (Sha256).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kSha256DigestSize = 32;

// Writes the SHA-256 of data[0, size) to digest.
void Sha256(const void* data, std::size_t size, std::uint8_t digest[kSha256DigestSize]);

// SHA-256 over bytes given in pieces: Update as often as needed, then
// Finish once.
class Sha256Hasher {
public:
    Sha256Hasher();
    void Update(const void* data, std::size_t size);
    void Finish(std::uint8_t digest[kSha256DigestSize]);

private:
    std::uint32_t state_[8];
    std::uint8_t pending_[64] = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};
