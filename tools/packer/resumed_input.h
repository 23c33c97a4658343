// A stream of the bytes already read from an input followed by the rest of
// it: a pipe whose start was looked at is decoded as it arrives.
#pragma once

#include <cstddef>

#include "file_system.h"
#include "stream.h"

namespace packer {

class ResumedInput : public TStream {
public:
    ResumedInput(ByteVector start, InputFile& rest) : start_(std::move(start)), rest_(rest) {}
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void*, std::size_t) override { return 0; }

private:
    ByteVector start_;
    std::size_t at_ = 0;
    InputFile& rest_;
};

}  // namespace packer
