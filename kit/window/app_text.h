// Texts the application object derives for its message boxes: an
// exception's message as the user sees it, with its closing period.
#pragma once

#include <string>

// The message as the exception box shows it: a "." is appended when the
// last character's code point is above that of "."; "" stays "".
std::string WithClosingPeriod(const std::string& message);

// The message of the exception being handled, as the user sees it: an
// Exception's own, and for anything else a Japanese text of the updater's:
// out of memory, an internal error, an unknown exception. No runtime's
// English text reaches the user. Call only inside a catch block.
std::string CurrentExceptionMessage();
