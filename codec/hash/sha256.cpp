// SHA-256 of bytes in memory, in one call.
#include "sha256.h"

#include "sha256_block.h"

void Sha256(const void* data, std::size_t size, std::uint8_t digest[kSha256DigestSize]) {
    using namespace sha256_detail;
    std::uint32_t state[8];
    std::memcpy(state, kInitialState, sizeof state);
    auto p = static_cast<const std::uint8_t*>(data);
    // Taken before the loop counts size down to the tail.
    const std::uint64_t total = size;
    // E.g. 130 bytes: two 64-byte blocks here, then FinishMessage gets the 2-byte tail.
    for (; size >= 64; size -= 64, p += 64) Block(state, p);
    FinishMessage(state, p, size, total, digest);
}
