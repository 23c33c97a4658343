// The positions of a sliding window's members by their suffix ranks, so
// that a window search needs the inverse suffix array only, never the
// suffix array itself. An open hash table (linear probing) with twice as
// many slots as the window has members, so it stays in the caches and its
// probes stay short. Nothing is ever removed: an entry is free for reuse
// once its position is `keep` positions behind the newest (at least the
// window's length, so that members are still found a few positions after
// they left), and a lookup may pass over such entries: a rank names one
// position only, so an entry with the rank sought is the right one.
#pragma once

#include <cstdint>
#include <vector>

class WindowPositions {
public:
    // For a window of `window` positions (a power of two), keeping each
    // member `keep` positions (window < keep <= 2 * window).
    WindowPositions(std::int32_t window, std::int32_t keep)
        : keep_(std::uint32_t(keep)),
          shift_(32 - Log2(std::uint32_t(window) * 2)),
          mask_(std::uint32_t(window) * 2 - 1),
          slots_(mask_ + 1) {}

    // Adds p, the newest position.
    void Insert(std::uint32_t rank, std::int32_t p) {
        std::uint32_t i = Home(rank);
        while (std::uint32_t(p) - std::uint32_t(slots_[i].position) < keep_) i = (i + 1) & mask_;
        slots_[i] = {rank, p};
    }

    // Starts loading the slot where a lookup of `rank` begins.
    void Prefetch(std::uint32_t rank) const { __builtin_prefetch(&slots_[Home(rank)]); }

    // The position of a rank inserted at most `keep` positions ago.
    std::int32_t Find(std::uint32_t rank) const {
        std::uint32_t i = Home(rank);
        while (slots_[i].rank != rank) i = (i + 1) & mask_;
        return slots_[i].position;
    }

private:
    struct Slot {
        std::uint32_t rank = ~std::uint32_t(0);  // ranks stay below 2^31
        std::int32_t position = INT32_MIN;       // outside every window
    };

    static int Log2(std::uint32_t x) { return 31 - __builtin_clz(x); }
    // Fibonacci hashing: the ranks of nearby positions can follow patterns.
    std::uint32_t Home(std::uint32_t rank) const { return (rank * 0x9E3779B1u) >> shift_; }

    std::uint32_t keep_;
    int shift_;
    std::uint32_t mask_;
    std::vector<Slot> slots_;
};
