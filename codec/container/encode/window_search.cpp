// Neighbour search in a sliding window of suffix ranks. Each neighbour's
// common length is counted by comparing bytes, starting one short of the
// length the same side had at p - 1: if q shared h > 0 bytes with p - 1, then
// q + 1 lies in p's window on the same side and shares h - 1 bytes with p,
// and the neighbour lies between them in rank, so it shares at least as many.
// That keeps the comparisons linear in the input even for long runs and
// repeats. A carried length is a lower bound only, so stopping at the cap or
// at the end of the input keeps it valid.
#include "window_search.h"

#include <algorithm>

#include "common_length.h"

using containerenc::Match;

namespace {

constexpr std::int32_t kLargeInput = 1 << 22;  // a set of 512 KB and more
constexpr std::int32_t kPrefetchAhead = 16;

}  // namespace

WindowSearch::WindowSearch(const std::uint8_t* data, std::int32_t n, const std::int32_t* rank, std::int32_t window,
                           std::int32_t cap, const WindowSearch* wider)
    : data_(data),
      n_(n),
      rank_(rank),
      window_(window),
      cap_(cap),
      set_(std::size_t(n)),
      own_(wider ? nullptr : std::make_unique<WindowPositions>(window, window + kMeasureLag)),
      positions_(wider ? wider->positions_ : own_.get()),
      ring_(std::size_t(window)) {}

void WindowSearch::StartAt(std::int32_t begin, std::int32_t end) {
    // Whatever a previous search left in the window leaves it first.
    for (std::int32_t q = std::max(first_, end_ - window_); q < end_; ++q) set_.Erase(RingAt(q));
    first_ = std::max(0, begin - window_);
    end_ = end;
    carryBelow_ = carryAbove_ = 0;
    for (std::int32_t p = first_; p < begin; ++p) Advance(p);
}

Neighbours WindowSearch::Locate(std::int32_t p) const {
    const std::uint32_t r = std::uint32_t(rank_[p]);
    const Neighbours nb{set_.Below(r), set_.Above(r)};
    if (nb.below >= 0) positions_->Prefetch(std::uint32_t(nb.below));
    if (nb.above >= 0) positions_->Prefetch(std::uint32_t(nb.above));
    return nb;
}

Match WindowSearch::Measure(std::int32_t p, const Neighbours& nb) {
    const std::int32_t limit = std::min(cap_, n_ - p);
    Match best;
    Side(p, nb.below, limit, carryBelow_, best);
    Side(p, nb.above, limit, carryAbove_, best);
    return best;
}

void WindowSearch::Side(std::int32_t p, std::int64_t neighbour, std::int32_t limit, std::int32_t& carry,
                        Match& best) const {
    if (neighbour < 0) {
        carry = 0;
        return;
    }
    const std::int32_t q = positions_->Find(std::uint32_t(neighbour));
    const std::int32_t h = CommonLength(data_ + q, data_ + p, std::min(carry, limit), limit);
    carry = h > 0 ? h - 1 : 0;
    if (h > best.length) best = {h, p - q};
}

void WindowSearch::Advance(std::int32_t p) {
    const std::uint32_t r = std::uint32_t(rank_[p]);
    std::uint32_t& slot = RingAt(p);
    if (p - window_ >= first_) set_.Erase(slot);
    set_.Insert(r);
    if (own_) own_->Insert(r, p);
    slot = r;
    // Once the set outgrows the caches, fetch the words the coming inserts
    // and erases change ahead of time: their ranks are known already.
    if (n_ >= kLargeInput) {
        const std::int32_t ahead = p + kPrefetchAhead;
        if (ahead < end_) {
            set_.Prefetch(std::uint32_t(rank_[ahead]));
            if (own_) own_->Prefetch(std::uint32_t(rank_[ahead]));
        }
        if (ahead - window_ >= first_) set_.Prefetch(RingAt(ahead - window_));
    }
}
