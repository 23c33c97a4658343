// SHA-1's compression function and padding.
#include "sha1.h"

#include <cstring>

namespace {

// It is only called with n of 1, 5 and 30, never 0, where x >> 32 would be undefined.
std::uint32_t Rotl(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

}  // namespace

void Sha1Hasher::Block(const std::uint8_t* block) {
    std::uint32_t w[80];
    // Each 64-byte block is read as sixteen big-endian 32-bit words; the other 64 words are
    // expanded from them.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d), k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d, k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d, k = 0xCA62C1D6;
        }
        const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d, d = c, c = Rotl(b, 30), b = a, a = t;
    }
    // The block's result is added to the running state, not stored in its place.
    state_[0] += a, state_[1] += b, state_[2] += c, state_[3] += d, state_[4] += e;
}

void Sha1Hasher::Update(const void* data, std::size_t size) {
    auto p = static_cast<const std::uint8_t*>(data);
    total_ += size;
    while (size > 0) {
        // take is the lesser of the input left and the room left in pending_. For example, 10
        // pending bytes and 100 new bytes give 54, which completes a block, and then 46 bytes stay
        // pending.
        const std::size_t take = size < 64 - pendingSize_ ? size : 64 - pendingSize_;
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take, p += take, size -= take;
        if (pendingSize_ == 64) {
            Block(pending_);
            pendingSize_ = 0;
        }
    }
}

void Sha1Hasher::Finish(std::uint8_t digest[kSha1DigestSize]) {
    // The bit count is taken before padding because the padding's own Update calls also add to
    // total_.
    const std::uint64_t bits = total_ * 8;
    const std::uint8_t one = 0x80, zero = 0;
    Update(&one, 1);
    while (pendingSize_ != 56) Update(&zero, 1);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = std::uint8_t(bits >> (56 - 8 * i));
    Update(length, 8);
    for (int i = 0; i < 20; ++i) digest[i] = std::uint8_t(state_[i / 4] >> (24 - 8 * (i % 4)));
}
