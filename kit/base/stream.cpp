// Whole-count transfers and the memory streams.
#include "stream.h"

#include <algorithm>
#include <cstring>

#include "exceptions.h"

// ReadBuffer and WriteBuffer turn a short result from the virtual Read or Write into EReadError or
// EWriteError; the memory streams copy with memcpy from their position and advance it by exactly
// what they moved.
void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count) RaiseReadError();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) RaiseWriteError();
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // Clamping position_ to the size keeps the subtraction from wrapping if the position lies past
    // the end; n is then 0.
    std::size_t n = std::min(count, data_.size() - std::min(position_, data_.size()));
    if (n) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    // Writing past the end grows the vector to position_ + count: position 4, size 6, count 5
    // gives size 9.
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    if (count) std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

std::size_t TReadOnlyMemoryStream::Read(void* buffer, std::size_t count) {
    std::size_t n = std::min(count, size_ - position_);
    if (n) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

// Every write is refused, so WriteBuffer on this stream raises EWriteError for any non-zero count.
std::size_t TReadOnlyMemoryStream::Write(const void*, std::size_t) { return 0; }
