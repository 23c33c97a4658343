// SA-IS (induced sorting): classify each suffix as S (smaller than the next
// suffix) or L (larger), sort the LMS substrings by two induction passes,
// name them, sort the string of names recursively when names repeat, and
// induce the whole order from the sorted LMS suffixes. An end marker smaller
// than every character is assumed after the text; it is never stored.
// Working space beyond the result: one type bit per position and the bucket
// tables; the reduced string and its suffix array live inside the result.
#include "suffix_array.h"

#include <algorithm>
#include <limits>
#include <string>

#include "exceptions.h"
#include "search_messages.h"
#include "sort_meter.h"

namespace {

using namespace sortmeter;

class TypeBits {
public:
    explicit TypeBits(std::int32_t n) : words_((std::size_t(n) + 63) / 64, 0) {}
    bool Get(std::int32_t i) const { return words_[std::size_t(i) >> 6] >> (i & 63) & 1; }
    void Set(std::int32_t i) { words_[std::size_t(i) >> 6] |= std::uint64_t(1) << (i & 63); }
    void Prefetch(std::int32_t i) const { __builtin_prefetch(&words_[std::size_t(i) >> 6]); }

private:
    std::vector<std::uint64_t> words_;
};

template <typename Char>
class Sorter {
public:
    // spare[0, spareLength) is free for the sort's use: the counts and
    // bucket places of its k characters go there where they fit.
    Sorter(const Char* s, std::int32_t* sa, std::int32_t n, std::int32_t k, SortMeter& meter,
           std::int32_t* spare = nullptr, std::size_t spareLength = 0)
        : s_(s), sa_(sa), n_(n), k_(std::size_t(k)), isSType_(n), meter_(meter) {
        const std::size_t inSpare = std::min<std::size_t>(spareLength / k_, 2);
        own_.resize((2 - inSpare) * k_);
        bucket_ = inSpare >= 1 ? spare : own_.data();
        counts_ = inSpare == 2 ? spare + k_ : own_.data() + (own_.size() - k_);
        std::fill(counts_, counts_ + k_, 0);
    }

    void Run() {
        ClassifyAndCount();
        // Sort the LMS substrings: seed each at its bucket end, then induce.
        Clear(0, n_);
        BucketEnds();
        Pass seed(meter_, kSeedWeight * kPerPosition);
        for (std::int32_t i = n_ - 1; i >= 1; --i) {
            if (IsLms(i)) sa_[--bucket_[std::size_t(s_[i])]] = i;
            seed.At(n_ - i);
        }
        seed.End(n_);
        InduceL();
        InduceS();

        std::int32_t n1 = 0;
        Pass collect(meter_, kCollectWeight * kPerPosition);
        for (std::int32_t i = 0; i < n_; ++i) {
            if (IsLms(sa_[i])) sa_[n1++] = sa_[i];
            collect.At(i);
        }
        collect.End(n_);
        const std::int32_t names = NameLmsSubstrings(n1);
        meter_.Reduced(kPerPosition, n_, n1, names < n1);

        // The reduced string occupies the tail of the result, its suffix
        // array the head; n1 <= n/2 keeps the two apart, and what lies
        // between is the reduced sort's spare room.
        std::int32_t* s1 = sa_ + n_ - n1;
        if (names < n1) {
            Sorter<std::int32_t>(s1, sa_, n1, names, meter_, sa_ + n1, std::size_t(n_ - 2 * n1)).Run();
        } else {
            for (std::int32_t i = 0; i < n1; ++i) sa_[s1[i]] = i;
        }

        // Map reduced suffixes back to LMS positions, in sorted order.
        Pass map(meter_, kMapWeight * kPerPosition);
        for (std::int32_t i = 1, j = 0; i < n_; ++i) {
            if (IsLms(i)) s1[j++] = i;
            map.At(i);
        }
        for (std::int32_t i = 0; i < n1; ++i) {
            if (i + kAhead < n1) __builtin_prefetch(s1 + sa_[i + kAhead]);
            sa_[i] = s1[sa_[i]];
        }
        map.End(n_);

        Clear(n1, n_);
        BucketEnds();
        Pass seedSorted(meter_, kSeedWeight * kPerPosition * double(n_) / double(std::max(n1, 1)));
        for (std::int32_t i = n1 - 1; i >= 0; --i) {
            if (i >= kAhead) __builtin_prefetch(s_ + sa_[i - kAhead]);
            std::int32_t j = sa_[i];
            sa_[i] = -1;
            sa_[--bucket_[std::size_t(s_[j])]] = j;
            seedSorted.At(n1 - i);
        }
        seedSorted.End(n1);
        InduceL();
        InduceS();
    }

private:
    // What a position costs here against one of the input (sort_meter.h).
    static constexpr double kPerPosition = sizeof(Char) == 1 ? 1 : kReducedCost;

    // Sets sa[from, to) to -1 a piece at a time: the first touch of a fresh
    // result costs its pages.
    void Clear(std::int32_t from, std::int32_t to) {
        Pass pass(meter_, kClearWeight * kPerPosition);
        for (std::int64_t at = from; at < to; at += kTickMask + 1) {
            const std::int64_t end = std::min<std::int64_t>(to, at + kTickMask + 1);
            std::fill(sa_ + at, sa_ + end, -1);
            pass.At(end - from);
        }
        pass.End(to - from);
    }

    void ClassifyAndCount() {
        // The last suffix is L: the end marker after it is smaller.
        Pass pass(meter_, kClassifyWeight * kPerPosition);
        for (std::int32_t i = n_ - 2; i >= 0; --i) {
            if (s_[i] < s_[i + 1] || (s_[i] == s_[i + 1] && isSType_.Get(i + 1))) isSType_.Set(i);
            pass.At(n_ - i);
        }
        for (std::int32_t i = 0; i < n_; ++i) ++counts_[std::size_t(s_[i])];
        pass.End(n_);
    }

    bool IsLms(std::int32_t i) const { return i > 0 && isSType_.Get(i) && !isSType_.Get(i - 1); }

    void BucketHeads() {
        std::int32_t sum = 0;
        for (std::size_t c = 0; c < k_; ++c) {
            bucket_[c] = sum;
            sum += counts_[c];
        }
    }

    void BucketEnds() {
        std::int32_t sum = 0;
        for (std::size_t c = 0; c < k_; ++c) {
            sum += counts_[c];
            bucket_[c] = sum;
        }
    }

    // The inductions read the text and the types at places the result names
    // in no order, as do the passes that seed, name and map back the LMS
    // suffixes (naming also writes at such places): those of the entry kAhead
    // further on are loaded early (an entry not yet induced there is only a
    // wasted load).
    static constexpr std::int32_t kAhead = 32;
    void Prefetch(std::int32_t j) const {
        if (j < 0) return;
        __builtin_prefetch(s_ + j);
        isSType_.Prefetch(j);
    }

    // Left to right: each L suffix follows from the suffix one after it. The
    // suffix before the end marker comes first of all.
    void InduceL() {
        BucketHeads();
        sa_[bucket_[std::size_t(s_[n_ - 1])]++] = n_ - 1;
        Pass pass(meter_, kInduceLWeight * kPerPosition);
        for (std::int32_t i = 0; i < n_; ++i) {
            if (i + kAhead < n_) Prefetch(sa_[i + kAhead] - 1);
            std::int32_t j = sa_[i] - 1;
            if (j >= 0 && !isSType_.Get(j)) sa_[bucket_[std::size_t(s_[j])]++] = j;
            pass.At(i);
        }
        pass.End(n_);
    }

    // Right to left: each S suffix from the suffix one after it.
    void InduceS() {
        BucketEnds();
        Pass pass(meter_, kInduceSWeight * kPerPosition);
        for (std::int32_t i = n_ - 1; i >= 0; --i) {
            if (i >= kAhead) Prefetch(sa_[i - kAhead] - 1);
            std::int32_t j = sa_[i] - 1;
            if (j >= 0 && isSType_.Get(j)) sa_[--bucket_[std::size_t(s_[j])]] = j;
            pass.At(n_ - i);
        }
        pass.End(n_);
    }

    // Whether the LMS substrings at a and b (each up to and including the
    // next LMS position) are equal in characters and types.
    bool SameLmsSubstring(std::int32_t a, std::int32_t b) const {
        for (std::int32_t d = 0;; ++d) {
            if (a + d == n_ || b + d == n_) return false;  // only one reaches the end marker
            if (s_[a + d] != s_[b + d] || isSType_.Get(a + d) != isSType_.Get(b + d)) return false;
            if (d > 0 && IsLms(a + d)) return true;  // types agree, so b + d ends too
        }
    }

    // Names the sorted LMS substrings in sa[0, n1) by rank, equal ones alike,
    // and leaves the names in text order in sa[n - n1, n). Returns how many
    // names there are. LMS positions are at least two apart, so pos / 2
    // gives each its own slot in sa[n1, n).
    std::int32_t NameLmsSubstrings(std::int32_t n1) {
        std::fill(sa_ + n1, sa_ + n_, -1);
        std::int32_t name = 0, previous = -1;
        // The comparisons run over the whole text: each substring counts
        // its share of the positions.
        Pass pass(meter_, kNameWeight * kPerPosition * double(n_) / double(std::max(n1, 1)));
        for (std::int32_t i = 0; i < n1; ++i) {
            if (i + kAhead < n1) {
                Prefetch(sa_[i + kAhead]);
                __builtin_prefetch(sa_ + n1 + sa_[i + kAhead] / 2, 1);
            }
            std::int32_t pos = sa_[i];
            if (previous < 0 || !SameLmsSubstring(previous, pos)) ++name;
            previous = pos;
            sa_[n1 + pos / 2] = name - 1;
            pass.At(i);
        }
        for (std::int32_t i = n_ - 1, j = n_ - 1; i >= n1; --i)
            if (sa_[i] >= 0) sa_[j--] = sa_[i];
        pass.End(n1);
        return name;
    }

    const Char* s_;
    std::int32_t* sa_;
    std::int32_t n_;
    std::size_t k_;                  // the characters' count
    std::vector<std::int32_t> own_;  // the counts and bucket places that the spare room cannot hold
    std::int32_t* counts_;           // each character's count, k_ of them
    std::int32_t* bucket_;           // each character's bucket place, k_ of them
    TypeBits isSType_;
    SortMeter& meter_;
};

}  // namespace

void BuildSuffixArray(const std::uint8_t* data, std::size_t size, std::int32_t* sa, const SortProgressFn& progress) {
    if (size > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw Exception(FormatText(search_msg::kInputTooLarge, std::to_string(size),
                                   std::to_string(std::numeric_limits<std::int32_t>::max())));
    const auto n = static_cast<std::int32_t>(size);
    SortMeter meter(progress, n);
    if (n == 1) sa[0] = 0;
    if (n > 1) Sorter<std::uint8_t>(data, sa, n, 256, meter).Run();
    meter.End();
}

std::vector<std::int32_t> BuildSuffixArray(const std::uint8_t* data, std::size_t size) {
    std::vector<std::int32_t> sa(size);
    BuildSuffixArray(data, size, sa.data(), {});
    return sa;
}
