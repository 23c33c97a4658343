// SHA-1 (FIPS 180-4), only to check Authenticode signatures made with it
// (signtool's and osslsigncode's older default); nothing is made with it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kSha1DigestSize = 20;

// SHA-1 over bytes given in pieces: Update as often as needed, then Finish
// once.
class Sha1Hasher {
public:
    void Update(const void* data, std::size_t size);
    void Finish(std::uint8_t digest[kSha1DigestSize]);

private:
    void Block(const std::uint8_t* block);

    std::uint32_t state_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::uint8_t pending_[64] = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};
