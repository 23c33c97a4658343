// The container format's one reader and writer: header layout and the bytes
// of each coded token, against hand-written bytes.
#include <gtest/gtest.h>

#include <vector>

#include "payload_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer starts as all 0xEE, so any byte Write skipped would show up as 0xEE. The expected
// bytes give the layout: 'O','V', two zero bytes, the token-stream length little-endian
// (0x01020304 as 4,3,2,1), the decoded length as signed 32-bit little-endian (-2 as FE FF FF FF),
// then four zero bytes.
TEST(PayloadFormat, HeaderIsWrittenFieldByFieldAndReadBack) {
    payload::Header header;
    header.tokenStreamLength = 0x01020304;
    header.decodedLength = -2;
    Bytes bytes(payload::kHeaderSize, 0xEE);
    header.Write(bytes.data());
    EXPECT_EQ(bytes, (Bytes{'O', 'V', 0, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    // Changing a signature byte shows that Read copies the signature as found rather than refusing
    // it, while both lengths still come back from bytes 4 to 11.
    bytes[0] = 'x';
    bytes[2] = 7;  // not a field: ignored
    const payload::Header read = payload::Header::Read(bytes.data());
    EXPECT_EQ(read.tokenStreamLength, 0x01020304);
    EXPECT_EQ(read.decodedLength, -2);
    EXPECT_EQ(read.signature[0], 'x');
    EXPECT_EQ(read.signature[1], 'V');
}

// Keeps only the token's first `size` bytes, so a comparison sees just the bytes the token uses.
Bytes Of(const payload::CodedBytes& token) { return Bytes(token.bytes, token.bytes + token.size); }

// Each form is tried at the low and high ends of its range and once in between. A run or short
// match takes one byte, a near match two and a far match three. In the cases shown, near matches
// start at 0x80 to 0xBF and far matches at 0xC0 to 0xFF.
TEST(PayloadFormat, EachTokenFormHasItsBytesAtBothEndsOfItsRange) {
    struct Case {
        const char* name;
        Bytes got, want;
    } cases[] = {
        {"run of 9", {payload::LiteralRunByte(9)}, {0x03}},
        {"run of 40", {payload::LiteralRunByte(40)}, {0x7F}},
        {"short 1, 2", Of(payload::ShortMatch(1, 2)), {0x00}},
        {"short 32, 4", Of(payload::ShortMatch(32, 4)), {0x7E}},
        {"short 2, 4", Of(payload::ShortMatch(2, 4)), {0x06}},
        {"near 1, 3", Of(payload::NearMatch(1, 3)), {0x80, 0x00}},
        {"near 1024, 18", Of(payload::NearMatch(1024, 18)), {0xBF, 0xFF}},
        {"near 17, 4", Of(payload::NearMatch(17, 4)), {0x81, 0x01}},
        {"far 1, 3", Of(payload::FarMatch(1, 3)), {0xC0, 0x00, 0x00}},
        {"far 16384, 256", Of(payload::FarMatch(16384, 256)), {0xFF, 0xFF, 253}},
        {"far 300, 1024", Of(payload::FarMatch(300, 1024)), {0xC1, 0x2B, 254}},
        {"far 2, 4096", Of(payload::FarMatch(2, 4096)), {0xC0, 0x01, 255}},
    };
    // The case name goes into the failure message, so a mismatch names the form and its arguments.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
