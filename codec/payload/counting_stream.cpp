// Counting what a decoded build writes.
#include "counting_stream.h"

#include "crc32.h"

namespace payload {

std::size_t TCountingStream::Write(const void* buffer, std::size_t count) {
    const auto bytes = static_cast<const std::uint8_t*>(buffer);
    // With a next stream, only the bytes it took are counted, so the length and CRC follow what
    // actually reached it.
    const std::size_t taken = next_ ? next_->Write(buffer, count) : count;
    crc_ = Crc32(bytes, taken, crc_);
    Counted(bytes, taken);
    length_ += taken;
    return taken;
}

bool TCountingStream::Matches(const ChecksumRecord& record) const {
    // A negative decodedLength never matches, and it is rejected before its unsigned conversion.
    return record.decodedLength >= 0 && length_ == std::uint64_t(record.decodedLength) && crc_ == record.crc32;
}

}  // namespace payload
