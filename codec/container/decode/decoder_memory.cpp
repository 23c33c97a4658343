// Decoding a container already in memory: its header checked against the
// bytes held, then the token stream decoded where it lies. In an object of
// its own, so SETUP.exe, which decodes from its resource stream, does not
// hold it.
#include <climits>

#include "decoder.h"
#include "payload_format.h"

DecodeResult DecodePayloadFromMemory(const std::uint8_t* container, std::size_t size, TStream& destination) {
    using namespace payload;
    if (size < std::size_t(kHeaderSize)) return DecodeResult::kMalformed;
    const Header header = Header::Read(container);
    const std::int32_t n = header.tokenStreamLength;
    if (n < 0 || n > INT_MAX - kSpareInputBytes || size - kHeaderSize < std::size_t(n)) return DecodeResult::kMalformed;
    return DecodeTokenStream(container + kHeaderSize, n, header.decodedLength, destination);
}
