// The banner font's advance widths. The tables were taken from the metrics
// of IPAPGothic, the face SETUP.exe draws with where ＭＳ Ｐゴシック is
// missing, as under Wine (advance × 16 / 2048 units per em, rounded); a character the face lacks
// counts the full em. tests/gui/banner_test.cpp compares them with what the
// system measures in the banner's font.
#include "banner_format.h"

#include <cstdint>
#include <iterator>

namespace payload {

namespace {

constexpr int kEm = 16;

// clang-format off: sixteen characters a row
constexpr std::uint8_t kAscii[] = {
    4,  5,  5,  10, 10, 14, 11, 3,  5,  5,  6,  10, 4,  6,  4,  8,   // U+0020
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5,  5,  10, 10, 10, 9,   // U+0030
    14, 10, 11, 12, 12, 10, 9,  12, 12, 5,  6,  10, 8,  14, 12, 13,  // U+0040
    10, 13, 10, 9,  10, 12, 10, 15, 11, 10, 10, 5,  10, 5,  8,  8,   // U+0050
    8,  9,  10, 9,  10, 9,  5,  9,  10, 4,  4,  8,  4,  14, 10, 10,  // U+0060
    10, 10, 6,  7,  6,  10, 8,  12, 8,  8,  8,  5,  3,  5,  8,       // U+0070
};
constexpr std::uint8_t kCjkSymbolsAndKana[] = {
    16, 8,  8,  11, 16, 13, 14, 15, 10, 10, 11, 11, 9,  9,  10, 10,  // U+3000
    9,  9,  16, 16, 9,  9,  10, 10, 10, 10, 16, 16, 15, 8,  16, 8,   // U+3010
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // U+3020
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 9,  16, 16, 16, 16,  // U+3030
    16, 13, 15, 13, 15, 10, 12, 11, 14, 12, 15, 16, 16, 13, 14, 11,  // U+3040
    13, 14, 15, 13, 14, 13, 15, 13, 13, 14, 15, 15, 16, 14, 15, 15,  // U+3050
    15, 14, 15, 13, 15, 15, 14, 15, 13, 14, 15, 15, 16, 15, 16, 15,  // U+3060
    15, 15, 15, 15, 15, 16, 16, 16, 16, 16, 16, 15, 16, 16, 13, 15,  // U+3070
    16, 16, 13, 13, 15, 13, 15, 11, 13, 13, 12, 13, 16, 13, 13, 16,  // U+3080
    15, 15, 14, 15, 14, 13, 12, 16, 16, 16, 16, 4,  3,  10, 11, 16,  // U+3090
    9,  12, 14, 10, 12, 12, 13, 12, 15, 12, 14, 14, 15, 14, 15, 13,  // U+30A0
    14, 14, 15, 14, 15, 15, 16, 14, 14, 14, 15, 15, 15, 13, 14, 13,  // U+30B0
    15, 15, 15, 11, 13, 15, 15, 15, 11, 12, 14, 15, 13, 14, 11, 16,  // U+30C0
    16, 16, 13, 14, 14, 13, 14, 15, 15, 15, 15, 15, 15, 15, 14, 13,  // U+30D0
    14, 12, 14, 12, 14, 12, 15, 11, 13, 14, 12, 16, 13, 14, 12, 13,  // U+30E0
    15, 15, 13, 14, 15, 12, 12, 15, 15, 15, 14, 8,  15, 11, 11, 16,  // U+30F0
};
constexpr std::uint8_t kFullAndHalfWidthForms[] = {
    16, 8,  9,  13, 12, 16, 14, 4,  9,  9,  12, 13, 8,  13, 8,  16,  // U+FF00
    11, 8,  11, 10, 11, 11, 11, 10, 11, 11, 8,  8,  16, 13, 16, 12,  // U+FF10
    15, 12, 11, 11, 11, 10, 10, 12, 11, 4,  8,  12, 10, 14, 11, 12,  // U+FF20
    10, 12, 11, 11, 11, 12, 11, 15, 11, 11, 10, 10, 16, 10, 16, 16,  // U+FF30
    16, 9,  10, 9,  10, 9,  7,  9,  9,  4,  6,  9,  4,  12, 9,  10,  // U+FF40
    10, 10, 7,  8,  7,  9,  9,  12, 9,  9,  8,  8,  8,  8,  15, 10,  // U+FF50
    10, 8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // U+FF60
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // U+FF70
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // U+FF80
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // U+FF90
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // U+FFA0
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // U+FFB0
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // U+FFC0
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // U+FFD0
    10, 13, 16, 16, 16, 12, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // U+FFE0
};
// clang-format on

struct WidthTable {
    char32_t first;
    const std::uint8_t* widths;
    std::size_t count;
};

constexpr WidthTable kTables[] = {
    {0x20, kAscii, std::size(kAscii)},
    {0x3000, kCjkSymbolsAndKana, std::size(kCjkSymbolsAndKana)},
    {0xFF00, kFullAndHalfWidthForms, std::size(kFullAndHalfWidthForms)},
};

}  // namespace

int BannerCharWidth(char32_t c) {
    for (const WidthTable& t : kTables)
        if (c >= t.first && c - t.first < t.count) return t.widths[c - t.first];
    return kEm;
}

}  // namespace payload
