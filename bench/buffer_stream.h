// The benchmarks' decode destination: every write lands in one
// preallocated buffer, so what is timed is the decoder, not a growing vector.
#pragma once

#include <cstdint>
#include <cstring>

#include "stream.h"

class BufferStream : public TStream {
public:
    explicit BufferStream(std::uint8_t* at) : at_(at) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        std::memcpy(at_, buffer, count);
        at_ += count;
        return count;
    }

private:
    std::uint8_t* at_;
};
