// Filling in message templates (message_template.h).
#include "message_template.h"

// Copies the text before each "%s", then its argument. Leftover slots stay as written, and extra
// arguments are dropped once no slot remains.
std::string FillSlots(const char* pattern, std::initializer_list<std::string_view> args) {
    const std::string_view text(pattern);
    std::string filled;
    std::size_t from = 0;
    for (const std::string_view arg : args) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string_view::npos) break;
        filled.append(text.substr(from, at - from)).append(arg);
        // Searching resumes in the pattern past the slot, so "%s" inside an argument is kept: "a
        // %s" filled with "%s" gives "a %s".
        from = at + 2;
    }
    return filled.append(text.substr(from));
}
