// SHA-256 digests as the packer prints them: 64 lowercase hex digits, the
// form sha256sum prints. The hash itself is codec/hash's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sha256.h"

using Sha256Digest = std::array<std::uint8_t, kSha256DigestSize>;

Sha256Digest Sha256Of(const void* data, std::size_t size);
std::string HexDigest(const Sha256Digest& digest);
