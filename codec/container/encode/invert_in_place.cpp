// Inversion by following the permutation's cycles: the value at i names the
// next element, and i is written there once that element's own value has
// been read. The top bit of each 32-bit value (free, as n < 2^31) marks an
// element whose value has been read: a walk that reaches a marked element
// has joined the start of another walk (or its own) and ends there. A
// cycle walk is a chain of dependent loads from random places, so several
// walks take turns, each fetching its next element while the others work:
// the loads then overlap instead of waiting one after another. Each element
// is read and written once; a last pass clears the marks.
#include "invert_in_place.h"

namespace {

constexpr std::uint32_t kMark = std::uint32_t(1) << 31;
constexpr int kWalks = 16;
constexpr std::uint32_t kTickMask = (1u << 20) - 1;  // elements between progress reports
constexpr double kClearShare = 0.05;                 // the last pass, against the walks

struct Walk {
    std::uint32_t previous, current;  // current's value is due to become previous
};

}  // namespace

void InvertInPlace(std::int32_t* a, std::int32_t n, const std::function<void(double)>& progress) {
    std::uint32_t* v = reinterpret_cast<std::uint32_t*>(a);
    const auto size = std::uint32_t(n);
    Walk walks[kWalks];
    int active = 0;
    std::uint32_t next = 0, done = 0;
    for (;;) {
        // Start walks at the elements not read yet, in order.
        for (; active < kWalks && next < size; ++next) {
            if (v[next] & kMark) continue;
            walks[active++] = {next, v[next]};
            __builtin_prefetch(v + v[next]);
            v[next] = kMark;  // read; its value is written when a walk reaches it
        }
        if (active == 0) break;
        for (int w = 0; w < active;) {
            Walk& walk = walks[w];
            const std::uint32_t value = v[walk.current];
            v[walk.current] = walk.previous | kMark;
            if (progress && (++done & kTickMask) == 0) progress((1 - kClearShare) * double(done) / double(size));
            if (value & kMark) {
                walk = walks[--active];  // joined a started element: this walk is over
                continue;
            }
            walk = {walk.current, value};
            __builtin_prefetch(v + value);
            ++w;
        }
    }
    for (std::uint32_t i = 0; i < size; ++i) {
        v[i] &= ~kMark;
        if (progress && (i & kTickMask) == kTickMask)
            progress(1 - kClearShare + kClearShare * double(i) / double(size));
    }
    if (progress) progress(1.0);
}
