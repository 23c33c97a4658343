// Range encoding with carry propagation through a pending byte and its run
// of 0xFF bytes; bit prices from a table of -log2 over the probability's
// upper bits.
#include "range_encoder.h"

#include <cmath>

namespace patchenc {

using namespace patchfmt;

namespace {

// Entry i prices a bit whose zero-probability has i as its top kPriceTableBits bits. The bucket's
// midpoint (i + 0.5) keeps log2 finite at i = 0. For example, i = 63 gives 63.5/128 ≈ 0.496, so
// -log2 ≈ 1.011, times 16 rounds to 16.
struct PriceTable {
    std::uint32_t price[1 << kPriceTableBits];
    PriceTable() {
        for (int i = 0; i < (1 << kPriceTableBits); ++i) {
            const double probability = (i + 0.5) / (1 << kPriceTableBits);
            price[i] = std::uint32_t(std::lround(-std::log2(probability) * (1 << kPriceShift)));
        }
    }
};

const PriceTable kPrices;

}  // namespace

const std::uint32_t (&kBitPrices)[1 << kPriceTableBits] = kPrices.price;

// Visits the same nodes as Tree, top bit first, so the price matches what Tree would code. Here m
// is the path so far behind a leading 1: symbol 5 in 3 bits reads probs[1], probs[3] and probs[6].
std::uint32_t TreePrice(const Prob* probs, int bits, std::uint32_t symbol) {
    std::uint32_t price = 0, m = 1;
    for (int i = bits - 1; i >= 0; --i) {
        const unsigned bit = (symbol >> i) & 1;
        price += BitPrice(probs[m], bit);
        m = m << 1 | bit;
    }
    return price;
}

// Low bit first, in the same node order as ReverseTree.
std::uint32_t ReverseTreePrice(const Prob* probs, int bits, std::uint32_t symbol) {
    std::uint32_t price = 0, m = 1;
    for (int i = 0; i < bits; ++i) {
        const unsigned bit = (symbol >> i) & 1;
        price += BitPrice(probs[m], bit);
        m = m << 1 | bit;
    }
    return price;
}

void RangeEncoder::Bit(Prob& p, unsigned bit) {
    // A zero keeps the lower bound-sized part of the range, and a one moves low past it. Then p
    // moves toward the coded bit by 1/2^kMoveBits of the gap.
    const std::uint32_t bound = (range_ >> kProbBits) * p;
    if (bit == 0) {
        range_ = bound;
        p = Prob(p + (((1u << kProbBits) - p) >> kMoveBits));
    } else {
        low_ += bound;
        range_ -= bound;
        p = Prob(p - (p >> kMoveBits));
    }
    while (range_ < kTop) {
        range_ <<= 8;
        ShiftLow();
    }
}

void RangeEncoder::Direct(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        // Each bit halves the range with no model, so it costs exactly one bit.
        range_ >>= 1;
        if ((value >> i) & 1) low_ += range_;
        while (range_ < kTop) {
            range_ <<= 8;
            ShiftLow();
        }
    }
}

void RangeEncoder::Tree(Prob* probs, int bits, std::uint32_t symbol) {
    std::uint32_t m = 1;
    for (int i = bits - 1; i >= 0; --i) {
        const unsigned bit = (symbol >> i) & 1;
        Bit(probs[m], bit);
        m = m << 1 | bit;
    }
}

void RangeEncoder::ReverseTree(Prob* probs, int bits, std::uint32_t symbol) {
    std::uint32_t m = 1;
    for (int i = 0; i < bits; ++i) {
        const unsigned bit = (symbol >> i) & 1;
        Bit(probs[m], bit);
        m = m << 1 | bit;
    }
}

void RangeEncoder::Flush() {
    // Five shifts push the pending byte and low's four bytes into out.
    for (int i = 0; i < 5; ++i) ShiftLow();
    // The first byte is always zero (nothing carries into it): it is left out.
    out_.erase(out_.begin() + first_);
}

void RangeEncoder::ShiftLow() {
    // The top byte is settled when it is below 0xFF or a carry has already arrived. Otherwise it
    // joins the pending run counted by cacheSize_.
    if (low_ < 0xFF000000u || low_ >= (std::uint64_t(1) << 32)) {
        const std::uint8_t carry = std::uint8_t(low_ >> 32);
        std::uint8_t temp = cache_;
        do {
            // A carry turns the pending byte up by one and each 0xFF after it into 0x00.
            out_.push_back(std::uint8_t(temp + carry));
            temp = 0xFF;
        } while (--cacheSize_ != 0);
        cache_ = std::uint8_t(low_ >> 24);
    }
    ++cacheSize_;
    // Only low's lower 24 bits stay; the byte above them is now held in cache_ or the pending run.
    low_ = (low_ & 0x00FFFFFFu) << 8;
}

}  // namespace patchenc
