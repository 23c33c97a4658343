// The tests' one fake destination stream: it records every write's size and
// keeps the bytes, accepting at most `capacity` bytes in all (a full disk).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "stream.h"

class RecordingStream : public TStream {
public:
    explicit RecordingStream(std::size_t capacity = SIZE_MAX) : capacity_(capacity) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        writes.push_back(long(count));
        const std::size_t n = std::min(count, capacity_ - bytes.size());
        auto p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return n;
    }
    std::vector<std::uint8_t> bytes;
    std::vector<long> writes;

private:
    std::size_t capacity_;
};
