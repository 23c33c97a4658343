// The stream a decoded build passes through: it hands every write on (when
// there is a next stream) and counts the bytes and their CRC-32. A derived
// stream may see each piece as it passes (Counted): the packer's takes the
// SHA-256 there and compares with the build it expects, which SETUP.exe
// then does not link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "payload_checksum.h"
#include "stream.h"

namespace payload {

class TCountingStream : public TStream {
public:
    explicit TCountingStream(TStream* next = nullptr) : next_(next) {}

    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override;

    std::uint64_t Length() const { return length_; }
    std::uint32_t Crc() const { return crc_; }
    // Whether the bytes written are what `record` says: its length and CRC-32.
    bool Matches(const ChecksumRecord& record) const;

protected:
    // Each piece once it is handed on, before it is counted.
    virtual void Counted(const std::uint8_t*, std::size_t) {}

private:
    TStream* next_;
    std::uint32_t crc_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace payload
