// The stream a decoded build passes through: it hands every write on (when
// there is a next stream) and counts the bytes, their CRC-32 and, when
// given a hasher, their SHA-256; given the bytes expected, it also tells
// whether exactly those were written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "payload_checksum.h"
#include "sha256.h"
#include "stream.h"

namespace payload {

class TCountingStream : public TStream {
public:
    explicit TCountingStream(TStream* next = nullptr, Sha256Hasher* sha256 = nullptr) : next_(next), sha_(sha256) {}

    // Compares what is written with expected[0, size) from now on.
    void Expect(const std::uint8_t* expected, std::size_t size) {
        expected_ = expected;
        expectedSize_ = size;
    }

    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override;

    std::uint64_t Length() const { return length_; }
    std::uint32_t Crc() const { return crc_; }
    // Whether the bytes written are what `record` says: its length and CRC-32.
    bool Matches(const ChecksumRecord& record) const;
    // Whether the bytes written are exactly the expected ones.
    bool SameAsExpected() const { return expected_ && same_ && length_ == expectedSize_; }

private:
    TStream* next_;
    Sha256Hasher* sha_;
    const std::uint8_t* expected_ = nullptr;
    std::size_t expectedSize_ = 0;
    bool same_ = true;
    std::uint32_t crc_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace payload
