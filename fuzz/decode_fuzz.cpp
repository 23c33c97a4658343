// Fuzzes the decoder with arbitrary containers: it must either decode or
// raise the read error, never touch memory outside its buffers, and decode
// a container in memory exactly as it decodes the same from a stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "payload_format.h"

#include "decoder.h"
#include "exceptions.h"
#include "stream.h"

namespace {
// A checksum of what it is given and the size of each write; the output
// itself is not kept.
class CountingStream : public TStream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        auto bytes = static_cast<const std::uint8_t*>(buffer);
        for (std::size_t i = 0; i < count; ++i) total = total * 31 + bytes[i];
        writes.push_back(count);
        return count;
    }
    std::size_t total = 0;
    std::vector<std::size_t> writes;
};

struct Outcome {
    std::size_t total;
    std::vector<std::size_t> writes;  // ending in 0 when the decode failed (malformed, or a short source)
};

Outcome Decode(const std::uint8_t* data, std::size_t size, bool fromMemory) {
    CountingStream destination;
    try {
        if (fromMemory) {
            // The spare bytes after the container, exactly as many as allowed.
            std::vector<std::uint8_t> copy(data, data + size);
            copy.resize(size + payload::kSpareInputBytes, 0x5A);
            if (DecodePayloadFromMemory(copy.data(), size, destination) == DecodeResult::kMalformed)
                destination.writes.push_back(0);
        } else {
            TReadOnlyMemoryStream source(data, size);
            if (DecodePayload(source, destination) == DecodeResult::kMalformed) destination.writes.push_back(0);
        }
    } catch (const EReadError&) {
        destination.writes.push_back(0);
    }
    return {destination.total, destination.writes};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome streamed = Decode(data, size, false);
    const Outcome inMemory = Decode(data, size, true);
    if (streamed.total != inMemory.total || streamed.writes != inMemory.writes) std::abort();
    return 0;
}
