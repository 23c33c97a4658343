// Reading DER values from a span (der_reader.h).
#include "der_reader.h"

#include <algorithm>
#include <cstring>

#include "pe_image.h"
#include "pe_messages.h"

// Compares contents only, not identifiers. An empty value skips memcmp because an absent Der has
// null data.
bool Der::SameContents(const std::vector<std::uint8_t>& bytes) const {
    return size == bytes.size() && (size == 0 || std::memcmp(data, bytes.data(), size) == 0);
}

bool Der::SameEncoding(const Der& other) const {
    // The span from start to the end of the contents covers identifier, length bytes and contents.
    // Two values with equal contents but different tags or length forms therefore differ.
    const std::size_t length = std::size_t(data + size - start);
    return length == std::size_t(other.data + other.size - other.start) && std::memcmp(start, other.start, length) == 0;
}

Der DerReader::Next(std::uint8_t tag) {
    const Der value = Any();
    RequirePe(value.tag == tag, pe_msg::kSignatureUnexpected);
    return value;
}

// Reads one value of any identifier and advances past it. For example, 30 82 01 00 gives tag 0x30;
// the length byte 0x82 announces two length bytes, so the length is 0x0100 = 256.
Der DerReader::Any() {
    RequirePe(end_ - at_ >= 2, pe_msg::kSignatureUnexpected);
    Der value;
    value.start = at_;
    value.tag = *at_++;
    std::size_t length = *at_++;
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        // Definite lengths only (DER); indefinite ones (0x80) are BER.
        RequirePe(count >= 1 && count <= 4 && std::size_t(end_ - at_) >= count, pe_msg::kSignatureUnexpected);
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = length << 8 | *at_++;
    }
    // The contents must lie inside this reader's span, so a reader made from a value never reads
    // past its parent.
    RequirePe(length <= std::size_t(end_ - at_), pe_msg::kSignatureUnexpected);
    value.data = at_;
    value.size = length;
    at_ += length;
    return value;
}

void DerReader::RequireEnd() const { RequirePe(AtEnd(), pe_msg::kSignatureUnexpected); }

// Fewer than 8 bytes may remain, all zero. Three trailing zeros pass, while eight zeros or any
// nonzero byte throws.
void DerReader::RequirePaddingOnly() const {
    RequirePe(end_ - at_ < 8 && std::all_of(at_, end_, [](std::uint8_t b) { return b == 0; }),
              pe_msg::kSignatureUnexpected);
}

namespace {

constexpr int kMaxDepth = 24;

// Each constructed value is walked in turn, so a length that overruns or leaves stray bytes throws
// through Any. Low bits 0x1F mark the high-number form, and bit 0x20 marks a constructed value,
// which is then walked one level deeper, up to 24 levels.
void RequireWellFormedAt(const Der& parent, int depth) {
    RequirePe(depth < kMaxDepth, pe_msg::kSignatureUnexpected);
    DerReader values(parent);
    while (!values.AtEnd()) {
        const Der value = values.Any();
        RequirePe((value.tag & 0x1F) != 0x1F, pe_msg::kSignatureUnexpected);
        if (value.tag & 0x20) RequireWellFormedAt(value, depth + 1);
    }
}

}  // namespace

void RequireWellFormedDer(const Der& parent) { RequireWellFormedAt(parent, 0); }

bool IsOid(const Der& oid, const DerOid& expected) { return oid.SameContents(expected); }

// Subidentifiers are base 128, and a set high bit means more bytes follow. The first one packs two
// arcs: 0x2A = 42 gives "1.2", 81 gives "2.1", and 0x81 0x00 gives 128.
std::string DottedOid(const Der& oid) {
    std::string text;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < oid.size; ++i) {
        value = value << 7 | (oid.data[i] & 0x7F);
        if (oid.data[i] & 0x80) continue;
        if (text.empty())
            text = value < 80 ? std::to_string(value / 40) + "." + std::to_string(value % 40)
                              : "2." + std::to_string(value - 80);
        else
            text += "." + std::to_string(value);
        value = 0;
    }
    return text;
}
