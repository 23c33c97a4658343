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

// The price of coding `bit` with probability p of a zero.
std::uint32_t BitPrice(Prob p, unsigned bit);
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
