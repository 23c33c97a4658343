// The patch encoder's binary range coder, the mirror of the applier's
// decoder, and the prices of its bits in sixteenths of a bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "patch_format.h"

namespace patchenc {

using patchfmt::Prob;

inline constexpr int kPriceShift = 4;  // prices are in 1/16 bit
inline constexpr std::uint32_t kInfinitePrice = 1u << 30;

inline constexpr int kPriceTableBits = 7;  // a price per 16 probability steps
// The price of a bit whose probability falls in each 1/128th, filled at start.
extern const std::uint32_t (&kBitPrices)[1 << kPriceTableBits];

// The price of coding `bit` with probability p of a zero.
inline std::uint32_t BitPrice(Prob p, unsigned bit) {
    const unsigned zero = bit ? (1u << patchfmt::kProbBits) - p : p;
    return kBitPrices[zero >> (patchfmt::kProbBits - kPriceTableBits)];
}
inline std::uint32_t DirectPrice(int count) { return std::uint32_t(count) << kPriceShift; }
std::uint32_t TreePrice(const Prob* probs, int bits, std::uint32_t symbol);
std::uint32_t ReverseTreePrice(const Prob* probs, int bits, std::uint32_t symbol);

class RangeEncoder {
public:
    // Appends to out.
    explicit RangeEncoder(std::vector<std::uint8_t>& out) : out_(out), first_(std::ptrdiff_t(out.size())) {}

    void Bit(Prob& p, unsigned bit);
    void Direct(std::uint32_t value, int count);
    void Tree(Prob* probs, int bits, std::uint32_t symbol);
    void ReverseTree(Prob* probs, int bits, std::uint32_t symbol);
    // Writes the last bytes; the coder takes no more bits after it.
    void Flush();

private:
    void ShiftLow();

    std::vector<std::uint8_t>& out_;
    std::ptrdiff_t first_;
    std::uint64_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint8_t cache_ = 0;
    std::uint64_t cacheSize_ = 1;
};

}  // namespace patchenc
