// The version resource's blocks: each a length, a value length, a type, a
// UTF-16 key, then its value and its children, each on a 4-byte boundary.
#include "version_info.h"

#include <algorithm>
#include <vector>

#include "pe_messages.h"

namespace {

struct Block {
    std::size_t start = 0;
    std::size_t end = 0;  // start + its length
    std::u16string key;
    std::size_t valueStart = 0;
    std::size_t childrenStart = 0;
};

constexpr std::size_t kBlockHeader = 6;

std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// The block at `at`, which must lie within [at, limit).
Block ReadBlock(const PeBytes& r, std::size_t at, std::size_t limit) {
    RequirePe(at + kBlockHeader <= limit, pe_msg::kVersionBlock);
    const std::uint16_t length = LoadLE16(r, at);
    const std::uint16_t valueLength = LoadLE16(r, at + 2);
    const std::uint16_t type = LoadLE16(r, at + 4);
    RequirePe(length >= kBlockHeader && at + length <= limit, pe_msg::kVersionBlock);
    Block b;
    b.start = at;
    b.end = at + length;
    std::size_t p = at + kBlockHeader;
    for (;; p += 2) {
        RequirePe(p + 2 <= b.end, pe_msg::kVersionBlock);
        const std::uint16_t unit = LoadLE16(r, p);
        if (unit == 0) break;
        b.key += char16_t(unit);
    }
    b.valueStart = std::min(Align4(p + 2), b.end);
    // A text value's length counts UTF-16 units, a binary one's bytes.
    const std::size_t valueBytes = type == 1 ? std::size_t(valueLength) * 2 : valueLength;
    b.childrenStart = std::min(Align4(b.valueStart + valueBytes), b.end);
    return b;
}

std::vector<Block> Children(const PeBytes& r, const Block& parent) {
    std::vector<Block> children;
    for (std::size_t at = parent.childrenStart; at + kBlockHeader <= parent.end;) {
        children.push_back(ReadBlock(r, at, parent.end));
        at = Align4(children.back().end);
    }
    return children;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The UTF-16 text from `at` to its terminating zero or the block's end.
std::string TextAt(const PeBytes& r, std::size_t at, std::size_t end) {
    std::string text;
    for (std::size_t p = at; p + 2 <= end; p += 2) {
        std::uint32_t c = LoadLE16(r, p);
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && p + 4 <= end) {
            const std::uint32_t low = LoadLE16(r, p + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                p += 2;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // a lone surrogate
        AppendUtf8(text, c);
    }
    return text;
}

}  // namespace

std::optional<std::string> VersionString(const PeBytes& resource, const std::string& key) {
    const std::u16string wanted(key.begin(), key.end());
    const Block root = ReadBlock(resource, 0, resource.size());
    for (const Block& info : Children(resource, root)) {
        if (info.key != u"StringFileInfo") continue;
        for (const Block& table : Children(resource, info))
            for (const Block& entry : Children(resource, table))
                if (entry.key == wanted) return TextAt(resource, entry.valueStart, entry.end);
    }
    return std::nullopt;
}
