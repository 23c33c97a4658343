// Test helper: writes token streams and containers by hand, token by token,
// so each case shows the exact bytes it decodes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "payload_format.h"

class TokenWriter {
public:
    TokenWriter& Literal(std::uint8_t b) {
        Flag(false);
        bytes_.push_back(b);
        return *this;
    }
    TokenWriter& Literals(const std::vector<std::uint8_t>& bs) {
        for (auto b : bs) Literal(b);
        return *this;
    }
    TokenWriter& Run(const std::vector<std::uint8_t>& bs) {  // 9..40 bytes
        Coded({payload::LiteralRunByte(unsigned(bs.size()))});
        bytes_.insert(bytes_.end(), bs.begin(), bs.end());
        return *this;
    }
    TokenWriter& Short(unsigned dist, unsigned count) { return Token(payload::ShortMatch(dist, count)); }
    TokenWriter& Near(unsigned dist, unsigned count) { return Token(payload::NearMatch(dist, count)); }
    TokenWriter& Far(unsigned dist, unsigned count) { return Token(payload::FarMatch(dist, count)); }
    TokenWriter& Token(const payload::CodedBytes& token) {
        Flag(true);
        bytes_.insert(bytes_.end(), token.bytes, token.bytes + token.size);
        return *this;
    }
    TokenWriter& Coded(std::initializer_list<std::uint8_t> bs) {
        Flag(true);
        bytes_.insert(bytes_.end(), bs);
        return *this;
    }
    // Appends the flag byte that would follow a full last group.
    TokenWriter& TrailingFlag(std::uint8_t value = 0) {
        bytes_.push_back(value);
        return *this;
    }
    // A run of `count` copies of b: one literal, then distance-1 matches.
    TokenWriter& RunOf(std::uint8_t b, long count) {
        Literal(b);
        for (long left = count - 1; left > 0;) {
            long c = left >= payload::kFarCount255        ? payload::kFarCount255
                     : left >= payload::kFarCount254      ? payload::kFarCount254
                     : left >= payload::kFarMaxPlainCount ? payload::kFarMaxPlainCount
                                                          : left;
            if (c >= payload::kFarMinCount)
                Far(1, unsigned(c));
            else if (c == 2)
                Short(1, 2);
            else
                Literal(b);
            left -= c;
        }
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

    // The container with N = the token bytes written so far, unless given.
    std::vector<std::uint8_t> Container(std::int32_t decoded, std::optional<std::int32_t> n = {}) const {
        payload::Header header;
        header.tokenStreamLength = n ? *n : std::int32_t(bytes_.size());
        header.decodedLength = decoded;
        // Room for everything first: GCC 12 misjudges the insert's
        // reallocation of a 16-byte vector as out of bounds.
        std::vector<std::uint8_t> c;
        c.reserve(payload::kHeaderSize + bytes_.size());
        c.resize(payload::kHeaderSize);
        header.Write(c.data());
        c.insert(c.end(), bytes_.begin(), bytes_.end());
        return c;
    }

private:
    void Flag(bool coded) {
        if (bits_ == 0) {
            flagAt_ = bytes_.size();
            bytes_.push_back(0);
            bits_ = 8;
        }
        --bits_;
        if (coded) bytes_[flagAt_] |= std::uint8_t(1u << bits_);
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t flagAt_ = 0;
    int bits_ = 0;
};
