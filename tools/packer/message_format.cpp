// Filling in the packer's message templates.
#include "message_format.h"

std::string FormatText(const char* pattern, std::initializer_list<std::string> args) {
    const std::string text(pattern);
    std::string filled;
    std::size_t from = 0;
    for (const std::string& arg : args) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        filled.append(text, from, at - from).append(arg);
        from = at + 2;
    }
    return filled.append(text, from, std::string::npos);
}
