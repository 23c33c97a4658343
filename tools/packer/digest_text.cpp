// The text of SHA-256 and CRC-32 digests.
#include "digest_text.h"

#include <cstdio>

namespace packer {

// Each byte gives its high nibble and then its low nibble, so 0xA5 becomes "a5".
std::string HexDigest(const publish::Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (std::uint8_t b : digest) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::string CrcText(std::uint32_t crc) {
    char text[16];
    // The value is zero-padded to eight digits: 0x1F becomes "0000001f".
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

}  // namespace packer
