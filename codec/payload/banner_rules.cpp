// Checking banner text against the BANNER resource's rules, without
// allocating: the window runs it on the resource as the module maps it.
// What only the packer needs (the widths, the file's text) is in
// banner_writing.cpp, so SETUP.exe links none of it.
#include "banner_rules.h"
#include "banner_format.h"

namespace payload {

namespace {

// The length of the UTF-8 sequence at text[at], its character in `c`; 0
// for a sequence that is cut short, overlong, a surrogate or above
// U+10FFFF.
int SequenceAt(const unsigned char* text, std::size_t left, char32_t& c) {
    const unsigned lead = text[0];
    const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || left < std::size_t(length)) return 0;
    c = lead & (0xFF >> (length + (length > 1)));
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (text[i] & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return length;
}

}  // namespace

template <bool kMeasure>
BannerVerdict CheckBannerText(const char* chars, std::size_t size, int (*width)(char32_t)) {
    const auto* text = reinterpret_cast<const unsigned char*>(chars);
    if (size == 0) return {BannerResult::kEmpty};
    int lines = 1;
    std::size_t lineWidth = 0;
    BannerVerdict wide;
    for (std::size_t at = 0; at <= size;) {
        if (at == size || text[at] == '\n') {
            if (kMeasure && wide.Accepted() && lineWidth > std::size_t(kMaxBannerLineWidth))
                wide = {BannerResult::kTooWide, lines, lineWidth};
            if (at++ == size) break;
            ++lines;
            lineWidth = 0;
            continue;
        }
        char32_t c = 0;
        const int length = SequenceAt(text + at, size - at, c);
        if (length == 0) return {BannerResult::kNotUtf8, lines};
        // C0 (LF ends a line above), DEL and C1.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return {BannerResult::kControl, lines};
        if (kMeasure) lineWidth += std::size_t(width(c));
        at += std::size_t(length);
    }
    if (lines > kMaxBannerLines) return {BannerResult::kTooManyLines, 0, std::size_t(lines)};
    if (kMeasure && !wide.Accepted()) return wide;
    if (size > kMaxBannerBytes) return {BannerResult::kTooLarge, 0, size};
    return {};
}

template BannerVerdict CheckBannerText<true>(const char*, std::size_t, int (*)(char32_t));

BannerVerdict CheckBannerResource(const char* text, std::size_t size) {
    return CheckBannerText<false>(text, size, nullptr);
}

}  // namespace payload
