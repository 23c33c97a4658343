// Filling in the packer's message templates.
#include "message_format.h"

#include <algorithm>
#include <cstdio>

namespace packer {

std::string Grouped(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i when the digits left from i are a multiple of three:
        // "1291017" has 7, so commas go before i = 1 and 4, giving "1,291,017".
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string Percent(double part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", 100.0 * part / whole);
    return text;
}

std::string Counted(std::uint64_t n, const Template<1>& one, const Template<1>& many) {
    return FormatText(n == 1 ? one : many, std::to_string(n));
}

std::string LabelNumber(std::size_t number, const std::string& word) {
    constexpr std::size_t kColumn = 14;
    std::string text = std::to_string(number);
    // Pads so the word and the number fill 14 columns, with at least one space. With "base " (5
    // letters), 12 becomes "12" plus 7 spaces.
    text.resize(std::max(text.size() + 1, kColumn - word.size()), ' ');
    return text;
}

}  // namespace packer
