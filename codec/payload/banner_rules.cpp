// Checking banner text against the BANNER resource's rules, without
// allocating: the window runs it on the resource as the module maps it.
#include "banner_rules.h"

#include "banner_format.h"

namespace payload {

namespace {

// The character UTF-8 encodes at text[at], moving `at` past it; false for
// a sequence that is cut short, overlong, a surrogate or above U+10FFFF.
bool NextChar(const char* text, std::size_t size, std::size_t& at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || size - at < std::size_t(length)) return false;
    c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    at += std::size_t(length);
    return true;
}

// C0 but LF (which ends a line before this is asked), DEL and C1.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// With `width`, each line is measured by it; without, the width is not
// checked (and the widths' tables are not linked).
BannerVerdict Check(const char* text, std::size_t size, int (*width)(char32_t)) {
    if (size == 0) return {BannerResult::kEmpty};
    int lines = 1;
    std::size_t lineWidth = 0;
    BannerVerdict wide;
    const auto measured = [&] {
        if (width && wide.Accepted() && lineWidth > std::size_t(kMaxBannerLineWidth))
            wide = {BannerResult::kTooWide, lines, lineWidth};
    };
    for (std::size_t at = 0; at < size;) {
        if (text[at] == '\n') {
            measured();
            ++lines;
            lineWidth = 0;
            ++at;
            continue;
        }
        char32_t c = 0;
        if (!NextChar(text, size, at, c)) return {BannerResult::kNotUtf8, lines};
        if (IsControl(c)) return {BannerResult::kControl, lines};
        if (width) lineWidth += std::size_t(width(c));
    }
    measured();
    if (lines > kMaxBannerLines) return {BannerResult::kTooManyLines, 0, std::size_t(lines)};
    if (!wide.Accepted()) return wide;
    if (size > kMaxBannerBytes) return {BannerResult::kTooLarge, 0, size};
    return {};
}

}  // namespace

BannerVerdict CheckBannerResource(const char* text, std::size_t size) { return Check(text, size, nullptr); }

BannerVerdict CheckBannerToWrite(const char* text, std::size_t size) { return Check(text, size, BannerCharWidth); }

std::string BannerResourceText(const std::string& file) {
    std::string text = file.rfind("\xEF\xBB\xBF", 0) == 0 ? file.substr(3) : file;
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i] == '\t' ? ' ' : text[i];
    }
    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
    return plain;
}

}  // namespace payload
