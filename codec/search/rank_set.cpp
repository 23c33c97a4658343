// The word tree behind RankSet: a bit at level k+1 is set when its 64-bit
// word at level k is nonzero.
#include "rank_set.h"

namespace {

// Undefined for zero; callers pass only words tested or known nonzero.
inline int HighestBit(std::uint64_t w) { return 63 - __builtin_clzll(w); }
inline int LowestBit(std::uint64_t w) { return __builtin_ctzll(w); }

}  // namespace

RankSet::RankSet(std::size_t bound) {
    std::size_t sizes[kMaxLevels], total = 0;
    // For bound 5000 there are 79 words at level 0, then 2, then 1, so three levels and 82 words.
    std::size_t words = (bound + 63) / 64;
    do {
        // Bound 0 still gets one word, so level 0 exists and the loop ends on a single top word.
        if (words == 0) words = 1;
        sizes[levels_++] = words;
        total += words;
        words = (words + 63) / 64;
    } while (sizes[levels_ - 1] > 1);
    words_.assign(total, 0);
    for (int k = 0, at = 0; k < levels_; at += int(sizes[k]), ++k) level_[k] = words_.data() + at;
}

RankSet::RankSet(const RankSet& other) : words_(other.words_), levels_(other.levels_) {
    // The pointers are rebuilt from offsets into the copied vector; copying them would point into
    // other's storage.
    for (int k = 0; k < levels_; ++k) level_[k] = words_.data() + (other.level_[k] - other.words_.data());
}

void RankSet::Insert(std::uint32_t x) {
    for (int k = 0; k < levels_; ++k) {
        std::uint64_t& word = level_[k][x >> 6];
        const bool wasEmpty = word == 0;
        word |= std::uint64_t(1) << (x & 63);
        // A word that was already nonzero already has its bit set one level up.
        if (!wasEmpty) return;
        x >>= 6;
    }
}

void RankSet::Erase(std::uint32_t x) {
    for (int k = 0; k < levels_; ++k) {
        std::uint64_t& word = level_[k][x >> 6];
        word &= ~(std::uint64_t(1) << (x & 63));
        // Only a word that became empty clears its parent's bit.
        if (word != 0) return;
        x >>= 6;
    }
}

std::int64_t RankSet::Below(std::uint32_t x) const {
    std::uint64_t index = x;
    for (int k = 0; k < levels_; ++k) {
        const std::uint64_t bit = index & 63;
        index >>= 6;
        const std::uint64_t word = level_[k][index] & ((std::uint64_t(1) << bit) - 1);
        if (word == 0) continue;
        index = index << 6 | std::uint64_t(HighestBit(word));
        while (k-- > 0) index = index << 6 | std::uint64_t(HighestBit(level_[k][index]));
        return std::int64_t(index);
    }
    return -1;
}

std::int64_t RankSet::Above(std::uint32_t x) const {
    std::uint64_t index = x;
    for (int k = 0; k < levels_; ++k) {
        const std::uint64_t bit = index & 63;
        index >>= 6;
        // Bit 63 has nothing above it in its word, and shifting by 64 would be undefined.
        const std::uint64_t word = bit == 63 ? 0 : level_[k][index] & (~std::uint64_t(0) << (bit + 1));
        if (word == 0) continue;
        index = index << 6 | std::uint64_t(LowestBit(word));
        while (k-- > 0) index = index << 6 | std::uint64_t(LowestBit(level_[k][index]));
        return std::int64_t(index);
    }
    return -1;
}
