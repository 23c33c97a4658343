// Where a UTF-8 text may be cut without splitting a character.
#include "utf8_prefix.h"

std::size_t CompleteUtf8Prefix(const std::string& text) {
    const std::size_t n = text.size();
    // The last sequence starts at most three bytes before the end.
    for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(text[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        const std::size_t length = c < 0x80             ? 1
                                   : (c & 0xE0) == 0xC0 ? 2
                                   : (c & 0xF0) == 0xE0 ? 3
                                   : (c & 0xF8) == 0xF0 ? 4
                                                        : 1;
        return length > back ? n - back : n;
    }
    return n;  // no start in reach: invalid bytes, passed on as they are
}
