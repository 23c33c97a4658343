// Covers (cover_finder.h), found as bsdiff finds its approximate matches:
// at a place of NEW not yet covered, the longest match in OLD by binary
// search of OLD's suffix array; where it is long enough to be no chance
// agreement, it is grown each way while the bytes that agree outnumber the
// ones that do not, and NEW's search goes on past its end.
#include "cover_finder.h"

#include <algorithm>

#include "common_length.h"
#include "hash16.h"
#include "suffix_array.h"

namespace patchenc {
namespace {

// An exact match shorter than this seeds no cover.
constexpr std::uint32_t kMinSeed = 16;
// Growing a cover stops once its score (bytes that agree less bytes that
// do not, since the seed) has fallen this far below its best.
constexpr std::int32_t kSlack = 24;

// Which kMinSeed-byte strings OLD holds, as two bits of one 64-bit word set
// by their hash: a string with either bit clear is nowhere in OLD, and the
// binary search for it (a cache miss at each level of the suffix array) is
// skipped. Eight to sixteen bits per byte of OLD, and never more than
// 128 MiB: at eight, about one in 20 of the strings OLD does not hold
// passes.
class SeedFilter {
public:
    SeedFilter(const std::uint8_t* old, std::uint32_t oldSize) {
        static_assert(kMinSeed == 16, "the filter hashes sixteen bytes");
        constexpr int kMaxWordBits = 24;
        while (wordBits_ < kMaxWordBits && (std::uint64_t(64) << wordBits_) < std::uint64_t(oldSize) * 8) ++wordBits_;
        words_.assign(std::size_t(1) << wordBits_, 0);
        for (std::uint32_t i = 0; i + kMinSeed <= oldSize; ++i) {
            std::uint64_t bits;
            const std::size_t at = Place(old + i, bits);
            words_[at] |= bits;
        }
    }

    bool MayHold(const std::uint8_t* s) const {
        std::uint64_t bits;
        const std::size_t at = Place(s, bits);
        return (words_[at] & bits) == bits;
    }

private:
    // The word for s from the hash's top bits, its two bits from the next.
    std::size_t Place(const std::uint8_t* s, std::uint64_t& bits) const {
        const std::uint64_t h = Hash16Wide(s);
        const std::uint64_t below = h << wordBits_;
        bits = std::uint64_t(1) << (below >> 58) | std::uint64_t(1) << (below >> 52 & 63);
        return wordBits_ == 0 ? 0 : std::size_t(h >> (64 - wordBits_));
    }

    int wordBits_ = 0;  // of the hash, that choose the word
    std::vector<std::uint64_t> words_;
};

class OldIndex {
public:
    OldIndex(const std::uint8_t* old, std::uint32_t oldSize, const SortProgressFn& sorting)
        : old_(old), size_(oldSize), sa_(oldSize) {
        BuildSuffixArray(old, oldSize, sa_.data(), sorting);
    }

    // The longest match of s[0, length) in OLD: its place and length.
    std::uint32_t Longest(const std::uint8_t* s, std::uint32_t length, std::uint32_t& at) const {
        if (size_ == 0) return 0;
        // The first suffix not less than s; the agreement with the bounds
        // found so far is skipped in each comparison.
        std::uint32_t lo = 0, hi = size_, lcpLo = 0, lcpHi = 0;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            const std::uint32_t pos = std::uint32_t(sa_[mid]);
            const std::uint32_t limit = std::min(length, size_ - pos);
            const std::uint32_t h = Agree(old_ + pos, s, std::min(lcpLo, lcpHi), limit);
            const bool less = h == limit ? limit < length : old_[pos + h] < s[h];
            if (less) {
                lo = mid + 1;
                lcpLo = h;
            } else {
                hi = mid;
                lcpHi = h;
            }
        }
        std::uint32_t best = 0;
        for (std::uint32_t r : {lo, lo - 1}) {
            if (r >= size_) continue;
            const std::uint32_t pos = std::uint32_t(sa_[r]);
            const std::uint32_t h = Agree(old_ + pos, s, 0, std::min(length, size_ - pos));
            if (h > best) {
                best = h;
                at = pos;
            }
        }
        return best;
    }

private:
    static std::uint32_t Agree(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t start, std::uint32_t limit) {
        return std::uint32_t(CommonLength(a, b, std::int32_t(start), std::int32_t(limit)));
    }

    const std::uint8_t* old_;
    std::uint32_t size_;
    std::vector<std::int32_t> sa_;
};

// How far a cover grows from a[0], b[0] by `step` (+1 or -1), at most
// `room` bytes: the length of its best score.
std::uint32_t Grow(const std::uint8_t* a, const std::uint8_t* b, std::int32_t step, std::uint32_t room) {
    std::int32_t score = 0, best = 0;
    std::uint32_t bestLength = 0;
    for (std::uint32_t i = 0; i < room; ++i) {
        score += a[std::int32_t(i) * step] == b[std::int32_t(i) * step] ? 1 : -1;
        if (score > best) {
            best = score;
            bestLength = i + 1;
        } else if (score < best - kSlack) {
            break;
        }
    }
    return bestLength;
}

}  // namespace

std::vector<Cover> FindCovers(const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* newData,
                              std::uint32_t newSize, const std::function<void(double)>& progress) {
    // NEW's bytes searched between reports.
    constexpr std::uint32_t kReportBytes = 1u << 20;
    std::vector<Cover> covers;
    if (oldSize < kMinSeed || newSize < kMinSeed) {
        if (progress) progress(1);
        return covers;
    }
    SortProgressFn sorting;
    if (progress) sorting = [&progress](double done) { progress(done / 2); };
    const OldIndex index(old, oldSize, sorting);
    const SeedFilter filter(old, oldSize);
    std::uint32_t covered = 0;  // NEW's bytes below this are covered or passed
    std::uint32_t reported = 0;
    for (std::uint32_t p = 0; p + kMinSeed <= newSize;) {
        if (progress && p - reported >= kReportBytes) {
            progress(0.5 + 0.5 * double(p) / double(newSize));
            reported = p;
        }
        std::uint32_t at = 0;
        const std::uint32_t length = filter.MayHold(newData + p) ? index.Longest(newData + p, newSize - p, at) : 0;
        if (length < kMinSeed) {
            ++p;
            continue;
        }
        const std::uint32_t end = p + length, oldEnd = at + length;
        const std::uint32_t forward = Grow(old + oldEnd, newData + end, 1, std::min(newSize - end, oldSize - oldEnd));
        const std::uint32_t room = std::min(p - covered, at);
        const std::uint32_t back = room == 0 ? 0 : Grow(old + at - 1, newData + p - 1, -1, room);
        covers.push_back({p - back, at - back, back + length + forward});
        covered = p = end + forward;
    }
    if (progress) progress(1);
    return covers;
}

void SubtractCovered(const std::uint8_t* old, std::uint8_t* newData, const std::vector<Cover>& covers) {
    for (const Cover& c : covers)
        for (std::uint32_t i = 0; i < c.length; ++i)
            newData[c.newAt + i] = std::uint8_t(newData[c.newAt + i] - old[c.oldAt + i]);
}

}  // namespace patchenc
