// Reading DER, as signatures and certificates are written: values one after
// another from a span, each checked to be well-formed and of the expected
// identifier, and object identifiers compared and named. Every read that
// does not find what it expects throws PeError (kSignatureUnexpected).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// DER identifiers.
namespace der {
inline constexpr std::uint8_t kBoolean = 0x01, kInteger = 0x02, kBitString = 0x03, kOctetString = 0x04, kNull = 0x05,
                              kOid = 0x06, kSequence = 0x30, kSet = 0x31;
// Context-specific tags: [n] constructed (EXPLICIT, or IMPLICIT of a
// constructed type) and [n] primitive (IMPLICIT of a primitive type).
constexpr std::uint8_t Constructed(int n) { return std::uint8_t(0xA0 + n); }
constexpr std::uint8_t Primitive(int n) { return std::uint8_t(0x80 + n); }
}  // namespace der

using DerOid = std::vector<std::uint8_t>;  // an object identifier's encoded bytes

// A DER value: its identifier and contents, and where its encoding starts
// (identifier and length included), for the values that are hashed whole.
struct Der {
    std::uint8_t tag = 0;
    const std::uint8_t* start = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    bool Present() const { return start != nullptr; }
    // The whole encoding: identifier, length and contents.
    std::vector<std::uint8_t> Encoding() const { return {start, data + size}; }
    std::vector<std::uint8_t> Contents() const { return {data, data + size}; }
    bool SameContents(const std::vector<std::uint8_t>& bytes) const;
    bool SameEncoding(const Der& other) const;
};

class DerReader {
public:
    DerReader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    explicit DerReader(const Der& value) : DerReader(value.data, value.size) {}

    Der Next(std::uint8_t tag);
    Der Any();
    // The next value when it has this identifier, else nothing (Present() false).
    Der Optional(std::uint8_t tag) { return PeekTag() == tag ? Next(tag) : Der{}; }

    bool AtEnd() const { return at_ == end_; }
    // The next value's identifier, or 0 at the end.
    std::uint8_t PeekTag() const { return at_ < end_ ? *at_ : 0; }
    // Nothing may follow the values read.
    void RequireEnd() const;
    // Nothing but the zeros that pad a certificate to 8 bytes.
    void RequirePaddingOnly() const;

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// Every value in `parent`, and in every constructed value in it, is
// well-formed DER: each length within its parent, the values filling it
// exactly, no identifier of the high-number form, nesting bounded.
void RequireWellFormedDer(const Der& parent);

bool IsOid(const Der& oid, const DerOid& expected);

// An object identifier in its dotted form ("1.2.840.113549.1.1.1").
std::string DottedOid(const Der& oid);
