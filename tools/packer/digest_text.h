// Digests as the packer prints them: a SHA-256 as 64 lowercase hex digits,
// the form sha256sum prints, and a CRC-32 as 8. The digests themselves are
// publish's (build_digest.h).
#pragma once

#include <cstdint>
#include <string>

#include "build_digest.h"

namespace packer {

std::string HexDigest(const publish::Sha256Digest& digest);
std::string CrcText(std::uint32_t crc);

}  // namespace packer
