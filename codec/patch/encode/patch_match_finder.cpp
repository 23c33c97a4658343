// Suffix-order neighbours of a position among the positions before it: a
// rank set holds the ranks of those positions, and walking it away from the
// position's own rank gives matches of falling length, each measured no
// further than the last one on its side.
#include "patch_match_finder.h"

#include <algorithm>

#include "common_length.h"
#include "patch_format.h"
#include "rank_set.h"
#include "suffix_array.h"

namespace patchenc {

std::uint32_t AgreeLength(const std::uint8_t* data, std::uint32_t a, std::uint32_t b, std::uint32_t limit) {
    return std::uint32_t(CommonLength(data + a, data + b, 0, std::int32_t(limit)));
}

namespace {

// NEW's ranks are found a sixteenth of NEW at a time, and at least a
// megabyte's: a pass over the order costs a few milliseconds a megabyte of
// the builds, and a block four bytes a position of it.
constexpr std::uint32_t kBlocks = 16, kLeastBlock = 1u << 20;

}  // namespace

MatchFinder::MatchFinder(const std::uint8_t* data, std::uint32_t oldSize, std::uint32_t newSize,
                         const std::function<void(double)>& progress)
    : data_(data), oldSize_(oldSize), total_(oldSize + newSize) {
    // The pass over the order that sets OLD's places apart takes a tenth
    // of the sort's time or less.
    constexpr double kPassShare = 0.1;
    constexpr std::uint32_t kReportRanks = 1u << 20;
    if (progress) progress(0);
    std::shared_ptr<std::int32_t[]> sa(new std::int32_t[total_]);
    SortProgressFn sorting;
    if (progress) sorting = [&progress](double done) { progress((1 - kPassShare) * done); };
    BuildSuffixArray(data, total_, sa.get(), sorting);
    inserted_ = std::make_unique<RankSet>(std::max<std::uint32_t>(total_, 1));
    for (std::uint32_t r = 0; r < total_; ++r) {
        if (std::uint32_t(sa[r]) < oldSize) inserted_->Insert(r);
        if (progress && (r + 1) % kReportRanks == 0) progress(1 - kPassShare + kPassShare * double(r) / double(total_));
    }
    sa_ = std::move(sa);
    next_ = oldSize;
    if (progress) progress(1);
}

MatchFinder::MatchFinder(const MatchFinder& first, std::uint32_t p)
    : data_(first.data_),
      oldSize_(first.oldSize_),
      total_(first.total_),
      sa_(first.sa_),
      inserted_(std::make_unique<RankSet>(*first.inserted_)),
      next_(first.oldSize_ + p),
      blockAt_(p),
      blockEnd_(p) {
    for (std::uint32_t r = 0; r < total_; ++r)
        if (std::uint32_t(sa_[r]) - oldSize_ < p) inserted_->Insert(r);  // NEW's places before p
}

MatchFinder::~MatchFinder() = default;

std::uint32_t MatchFinder::RankOf(std::uint32_t p) {
    if (p >= blockEnd_) {
        const std::uint32_t newSize = total_ - oldSize_;
        const std::uint32_t length = std::min(std::max(kLeastBlock, (newSize + kBlocks - 1) / kBlocks), newSize - p);
        blockRanks_.resize(length);
        blockAt_ = p;
        blockEnd_ = p + length;
        const std::uint32_t from = oldSize_ + p;
        for (std::uint32_t r = 0; r < total_; ++r) {
            const std::uint32_t at = std::uint32_t(sa_[r]) - from;
            if (at < length) blockRanks_[at] = std::int32_t(r);
        }
    }
    return std::uint32_t(blockRanks_[p - blockAt_]);
}

void MatchFinder::InsertUpTo(std::uint32_t g) {
    for (; next_ < g; ++next_) inserted_->Insert(RankOf(next_ - oldSize_));
}

// The parse mostly asks positions one after another, and each asks places
// far apart in the suffix array and the text: the words of a position a few
// ahead, then the text at its nearest neighbours in suffix order, are
// loaded while this one is worked on (where the block holds its rank).
void MatchFinder::PrefetchAhead(std::uint32_t p) const {
    constexpr std::uint32_t kRanksAhead = 8, kTextAhead = 4;
    constexpr std::int64_t kReach = kNeighbours;
    if (p + kRanksAhead < blockEnd_) {
        const std::int64_t r = blockRanks_[p + kRanksAhead - blockAt_];
        __builtin_prefetch(&sa_[std::max<std::int64_t>(r - kReach, 0)]);
        __builtin_prefetch(&sa_[std::min<std::int64_t>(r + kReach, total_ - 1)]);
        inserted_->Prefetch(std::uint32_t(r));
    }
    if (p + kTextAhead < blockEnd_) {
        const std::int64_t r = blockRanks_[p + kTextAhead - blockAt_];
        const std::int64_t from = std::max<std::int64_t>(r - kReach, 0),
                           to = std::min<std::int64_t>(r + kReach, total_ - 1);
        for (std::int64_t k = from; k <= to; ++k) __builtin_prefetch(data_ + sa_[k]);
    }
}

void MatchFinder::Find(std::uint32_t p, std::uint32_t maxLength, std::vector<Candidate>& out) {
    out.clear();
    const std::uint32_t g = oldSize_ + p;
    InsertUpTo(g);
    const std::uint32_t r = RankOf(p);
    PrefetchAhead(p);
    for (int side = 0; side < 2; ++side) {
        std::uint32_t cap = maxLength;
        std::int64_t at = side == 0 ? inserted_->Below(r) : inserted_->Above(r);
        for (int k = 0; k < kNeighbours && at >= 0; ++k) {
            const std::uint32_t pos = std::uint32_t(sa_[std::size_t(at)]);
            const std::uint32_t len = AgreeLength(data_, pos, g, cap);
            if (len < std::uint32_t(patchfmt::kMinMatch)) break;
            out.push_back({len, g - pos});
            cap = len;
            at = side == 0 ? inserted_->Below(std::uint32_t(at)) : inserted_->Above(std::uint32_t(at));
        }
    }
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return a.length != b.length ? a.length > b.length : a.distance < b.distance;
    });
}

}  // namespace patchenc
