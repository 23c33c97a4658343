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

MatchFinder::MatchFinder(const std::uint8_t* data, std::uint32_t oldSize, std::uint32_t newSize)
    : data_(data), oldSize_(oldSize), total_(oldSize + newSize) {
    sa_.resize(total_);
    if (total_ > 0) BuildSuffixArray(data, total_, sa_.data());
    rank_.resize(total_);
    for (std::uint32_t r = 0; r < total_; ++r) rank_[std::size_t(sa_[r])] = std::int32_t(r);
    inserted_ = std::make_unique<RankSet>(std::max<std::uint32_t>(total_, 1));
    InsertUpTo(oldSize);
}

MatchFinder::~MatchFinder() = default;

void MatchFinder::InsertUpTo(std::uint32_t g) {
    for (; next_ < g; ++next_) inserted_->Insert(std::uint32_t(rank_[next_]));
}

void MatchFinder::Find(std::uint32_t p, std::uint32_t maxLength, std::vector<Candidate>& out) {
    out.clear();
    const std::uint32_t g = oldSize_ + p;
    InsertUpTo(g);
    const std::uint32_t r = std::uint32_t(rank_[g]);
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
