// Counting what a decoded build writes.
#include "counting_stream.h"

#include <cstring>

#include "crc32.h"

namespace payload {

std::size_t TCountingStream::Write(const void* buffer, std::size_t count) {
    const auto bytes = static_cast<const std::uint8_t*>(buffer);
    const std::size_t taken = next_ ? next_->Write(buffer, count) : count;
    if (expected_ && same_)
        same_ = taken <= expectedSize_ - length_ && (taken == 0 || std::memcmp(bytes, expected_ + length_, taken) == 0);
    crc_ = Crc32(bytes, taken, crc_);
    if (sha_) sha_->Update(bytes, taken);
    length_ += taken;
    return taken;
}

bool TCountingStream::Matches(const ChecksumRecord& record) const {
    return record.decodedLength >= 0 && length_ == std::uint64_t(record.decodedLength) && crc_ == record.crc32;
}

}  // namespace payload
