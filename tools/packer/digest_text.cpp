// SHA-256 digests of bytes in memory, and their text.
#include "digest_text.h"

Sha256Digest Sha256Of(const void* data, std::size_t size) {
    Sha256Digest digest;
    Sha256(data, size, digest.data());
    return digest;
}

std::string HexDigest(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (std::uint8_t b : digest) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}
