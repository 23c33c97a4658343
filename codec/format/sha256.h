// SHA-256 (FIPS 180-4): the identity of a game build in a patch set. Small
// and portable: the updater hashes the installed file with it, the packer
// the builds it patches from and to. Both hold the whole file in memory, so
// one call over the bytes is all either needs.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kSha256DigestSize = 32;

// Writes the SHA-256 of data[0, size) to digest.
void Sha256(const void* data, std::size_t size, std::uint8_t digest[kSha256DigestSize]);
