// SHA-256 against the standard's vectors and messages whose padding falls
// on each side of a block's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sha256.h"

namespace {

std::string Hex(const std::uint8_t* digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < kSha256DigestSize; ++i) {
        s += kDigits[digest[i] >> 4];
        s += kDigits[digest[i] & 15];
    }
    return s;
}

std::string DigestOf(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t digest[kSha256DigestSize];
    Sha256(bytes.data(), bytes.size(), digest);
    return Hex(digest);
}

std::vector<std::uint8_t> Text(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// i * 7 mod 256 for i < n.
std::vector<std::uint8_t> Ramp(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = std::uint8_t(i * 7);
    return bytes;
}

struct Vector {
    const char* name;
    std::vector<std::uint8_t> message;
    const char* digest;
};

std::vector<Vector> Vectors() {
    return {
        {"empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", Text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", std::vector<std::uint8_t>(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // The padding and the length in the last block of the message (55),
        // in a block of their own (56, 63), after whole blocks (64, 119, 120).
        {"55", Ramp(55), "576a1bf8d4478657e6dc4af9398544765c2a92cde28478b019235cfed315fc09"},
        {"56", Ramp(56), "9b20501dfd1d99161c257950f3444f3e49230c351c5c8e0943ef369f85f5205d"},
        {"63", Ramp(63), "30b345906b493f06f69444b6521113511c242f30e29840462950035043682f1e"},
        {"64", Ramp(64), "d8bc63b4fc1156e5e7d95a418b9bf54cd3174bedbc2db40f74895349b229b3c0"},
        {"119", Ramp(119), "7a6589821178918ca8d9edaba5abfc1e9b2669564f4469b66885379c1530b2c8"},
        {"120", Ramp(120), "655250427d56b1b0eeb8497d21428704273458a01772d6881b65c0abac0f8a98"},
    };
}

TEST(Sha256, StandardVectorsAndBlockEdges) {
    for (const auto& v : Vectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(DigestOf(v.message), v.digest);
    }
}

// The same digests from the bytes given in uneven pieces, as the packer
// hashes a build while it decodes it.
TEST(Sha256, PiecesGiveTheSameDigest) {
    for (const auto& v : Vectors()) {
        SCOPED_TRACE(v.name);
        Sha256Hasher hasher;
        const std::size_t size = v.message.size();
        for (std::size_t at = 0, step = 1; at < size; at += step, step = step * 3 % 127 + 1)
            hasher.Update(v.message.data() + at, std::min(step, size - at));
        std::uint8_t digest[kSha256DigestSize];
        hasher.Finish(digest);
        EXPECT_EQ(Hex(digest), v.digest);
    }
}

}  // namespace
