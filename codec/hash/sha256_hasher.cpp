// SHA-256 over bytes given in pieces.
#include "sha256.h"

#include "sha256_block.h"

using namespace sha256_detail;

Sha256Hasher::Sha256Hasher() { std::memcpy(state_, kInitialState, sizeof state_); }

void Sha256Hasher::Update(const void* data, std::size_t size) {
    auto p = static_cast<const std::uint8_t*>(data);
    total_ += size;
    // Bytes left over from an earlier Update are first topped up to one full block; if this call
    // cannot fill it, they simply stay pending.
    if (pendingSize_ > 0) {
        const std::size_t take = size < 64 - pendingSize_ ? size : 64 - pendingSize_;
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        size -= take;
        if (pendingSize_ < 64) return;
        Block(state_, pending_);
        pendingSize_ = 0;
    }
    // Then whole blocks are hashed straight from data, and the tail under 64 bytes waits in
    // pending_ for the next Update or Finish.
    for (; size >= 64; size -= 64, p += 64) Block(state_, p);
    std::memcpy(pending_, p, size);
    pendingSize_ = size;
}

void Sha256Hasher::Finish(std::uint8_t digest[kSha256DigestSize]) {
    FinishMessage(state_, pending_, pendingSize_, total_, digest);
}
