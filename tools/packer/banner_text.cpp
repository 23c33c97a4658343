// Reading and checking banner text, line by line, with the rules of the
// BANNER resource (banner_format.h).
#include "banner_text.h"

#include <algorithm>

#include "banner_format.h"
#include "exceptions.h"
#include "message_format.h"
#include "messages.h"

namespace {

namespace m = packer_msg;

// The character UTF-8 encodes at text[at], moving `at` past it; false for
// a sequence that is cut short, overlong, a surrogate or above U+10FFFF.
bool NextChar(const std::string& text, std::size_t& at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || text.size() - at < std::size_t(length)) return false;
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

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The resource's lines, checked: the characters, then how many lines,
// then (with `measure`) how wide each one is, then the size.
std::vector<std::string> CheckedLines(const std::string& text, bool measure) {
    if (text.empty()) throw Exception(m::kBannerEmpty);
    std::vector<std::string> lines;
    std::vector<int> widths;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        int width = 0;
        for (std::size_t at = 0; at < line.size();) {
            char32_t c;
            if (!NextChar(line, at, c))
                throw Exception(FormatText(m::kBannerNotUtf8, {std::to_string(lines.size() + 1)}));
            if (IsControl(c)) throw Exception(FormatText(m::kBannerControl, {std::to_string(lines.size() + 1)}));
            width += payload::BannerCharWidth(c);
        }
        lines.push_back(line);
        widths.push_back(width);
        start = end + 1;
    }
    if (lines.size() > std::size_t(payload::kMaxBannerLines))
        throw Exception(FormatText(m::kBannerTooManyLines, {std::to_string(lines.size())}));
    for (std::size_t n = 0; measure && n < lines.size(); ++n)
        if (widths[n] > payload::kMaxBannerLineWidth)
            throw Exception(FormatText(m::kBannerTooWide, {std::to_string(n + 1), std::to_string(widths[n])}));
    if (text.size() > payload::kMaxBannerBytes)
        throw Exception(FormatText(m::kBannerTooLarge, {std::to_string(text.size())}));
    return lines;
}

}  // namespace

ByteVector BannerResourceOf(const ByteVector& file) {
    std::string text(file.begin(), file.end());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i] == '\t' ? ' ' : text[i];
    }
    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
    CheckedLines(plain, true);
    return ByteVector(plain.begin(), plain.end());
}

std::vector<std::string> CarriedBannerLines(const ByteVector& resource) {
    return CheckedLines(std::string(resource.begin(), resource.end()), false);
}
