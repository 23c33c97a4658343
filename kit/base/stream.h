// Byte streams: the abstract TStream with whole-count transfers, a growing
// in-memory stream (the tests and the benchmark decode into it) and a
// read-only view of bytes in memory (the resource stream builds on it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Transfer up to count bytes and return how many were transferred.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;

    // Transfer exactly count bytes or raise EReadError / EWriteError.
    // A count of 0 transfers nothing and never fails.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
};

// A growable stream over memory; reads start at position 0.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;

    const std::vector<std::uint8_t>& Bytes() const { return data_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(data_); }
    // Makes room for `capacity` bytes at once, so that writing up to that
    // many never moves the data (and never holds two copies of it).
    void SetCapacity(std::size_t capacity) { data_.reserve(capacity); }

private:
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
};

// A read-only stream over bytes owned by someone else (a module's resource,
// a fuzzer's input).
class TReadOnlyMemoryStream : public TStream {
public:
    TReadOnlyMemoryStream(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    const std::uint8_t* Memory() const { return data_; }

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::size_t Size() const { return size_; }

protected:
    TReadOnlyMemoryStream() = default;
    void Assign(const void* data, std::size_t size) {
        data_ = static_cast<const std::uint8_t*>(data);
        size_ = size;
        position_ = 0;
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
};
