// What the match finder tells the parse about one position of the input, in
// six bytes: the longest match in each distance class. The packing is
// private; the match finder fills a set through its setters, the parse reads
// it through its getters.
#pragma once

#include <algorithm>
#include <cstdint>

#include "match.h"
#include "payload_format.h"

class MatchSet {
public:
    // A set with no match in any class.
    MatchSet()
        : farDistance_(0),
          farReaches254_(0),
          farReaches255_(0),
          nearDistance_(0),
          shortDistance_(0),
          farCount_(0),
          nearLength_(0),
          shortLength_(0) {}

    // The longest match of each class, as the finder measured it. A length
    // below the class's least count means none.
    void SetFar(containerenc::Match m) {
        if (m.length < payload::kFarMinCount) return;
        farCount_ = std::uint16_t(std::min(m.length, payload::kFarMaxPlainCount) - kFarCountBias) & 0xFF;
        farReaches254_ = m.length >= payload::kFarCount254;
        farReaches255_ = m.length >= payload::kFarCount255;
        farDistance_ = std::uint16_t(m.distance - 1) & (payload::kFarMaxDistance - 1);
    }
    void SetNear(containerenc::Match m) {
        if (m.length < payload::kNearMinCount) return;
        nearLength_ = std::uint16_t(m.length) & 31;
        nearDistance_ = std::uint16_t(m.distance - 1) & (payload::kNearMaxDistance - 1);
    }
    void SetShort(containerenc::Match m) {
        if (m.length < payload::kShortMinCount) return;
        shortLength_ = std::uint16_t(m.length) & 7;
        shortDistance_ = std::uint16_t(m.distance - 1) & (payload::kShortMaxDistance - 1);
    }

    // The longest far count a plain far token codes (3..256), 0 for none;
    // whether the far match also reaches the two long counts.
    int FarPlainLength() const { return farCount_ == 0 ? 0 : farCount_ + kFarCountBias; }
    bool FarReaches254() const { return farReaches254_; }
    bool FarReaches255() const { return farReaches255_; }
    int NearLength() const { return nearLength_; }    // 0 or 3..18
    int ShortLength() const { return shortLength_; }  // 0 or 2..4

    // Distances mean something only where the class has a match.
    unsigned FarDistance() const { return farDistance_ + 1u; }
    unsigned NearDistance() const { return nearDistance_ + 1u; }
    unsigned ShortDistance() const { return shortDistance_ + 1u; }

private:
    // A far count of 3..256 is kept less 2, in eight bits; 0 is none.
    static constexpr int kFarCountBias = 2;
    static_assert(payload::kFarMaxPlainCount - kFarCountBias <= 255 && payload::kFarMinCount - kFarCountBias > 0);

    // Distances are kept less 1, as the tokens code them.
    std::uint16_t farDistance_ : 14;   // 0..16383
    std::uint16_t farReaches254_ : 1;  // the far match is 1024 bytes or longer
    std::uint16_t farReaches255_ : 1;  // ... or 4096
    std::uint16_t nearDistance_ : 10;  // 0..1023
    std::uint16_t shortDistance_ : 5;  // 0..31
    std::uint16_t farCount_ : 8;
    std::uint16_t nearLength_ : 5;
    std::uint16_t shortLength_ : 3;
};
static_assert(sizeof(MatchSet) == 6, "a match set takes six bytes");
