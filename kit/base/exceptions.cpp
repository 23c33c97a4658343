// Message formatting for the exception family.
#include "exceptions.h"

std::string FormatMessage1(const char* pattern, const std::string& arg) {
    std::string text(pattern);
    auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
    return text;
}

void RaiseReadError() { throw EReadError(kit_text::kReadError); }

void RaiseWriteError() { throw EWriteError(kit_text::kWriteError); }
