// SHA-256 (FIPS 180-4), for the packer's reports of the builds it packs and
// finds: its digests compare with those of sha256sum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void Update(const void* data, std::size_t size);
    // The digest of everything given; the object is spent afterwards.
    Digest Finish();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// The digest as 64 lowercase hexadecimal digits.
std::string HexDigest(const Sha256::Digest& digest);

// The digest of one buffer.
Sha256::Digest Sha256Of(const void* data, std::size_t size);
