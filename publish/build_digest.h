// A build as the packer reports it: its size, CRC-32 and SHA-256, taken
// from bytes in memory or from a stream of them as they are decoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "counting_stream.h"
#include "patch_set.h"
#include "sha256.h"

namespace publish {

using Sha256Digest = std::array<std::uint8_t, kSha256DigestSize>;

struct BuildDigest {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    Sha256Digest sha256{};

    // The same build by size and SHA-256 (the CRC-32 is the record's check).
    bool SameBuild(const BuildDigest& o) const { return size == o.size && sha256 == o.sha256; }
};

Sha256Digest Sha256Of(const void* data, std::size_t size);
// The SHA-256 a patch set names a build by.
Sha256Digest Sha256Of(const payload::BuildIdentity& identity);
BuildDigest DigestOf(const std::vector<std::uint8_t>& build);

// Digests what is written to it (the payload model's counting stream with
// a SHA-256) and hands it on to `next`, when given; with `expected`, also
// tells whether the bytes written are exactly those.
class DigestStream : public payload::TCountingStream {
public:
    explicit DigestStream(TStream* next = nullptr, const std::vector<std::uint8_t>* expected = nullptr)
        : TCountingStream(next), expected_(expected) {}

    BuildDigest Finish();
    // Whether the bytes written are exactly the expected ones.
    bool SameAsExpected() const { return expected_ && same_ && Length() == expected_->size(); }

private:
    void Counted(const std::uint8_t* bytes, std::size_t size) override;

    const std::vector<std::uint8_t>* expected_;
    bool same_ = true;
    Sha256Hasher sha_;
};

}  // namespace publish
