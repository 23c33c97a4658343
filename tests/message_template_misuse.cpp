// Compiled by the tests, never linked: each MISUSE_* variant is a mistake a
// message could be written with, and must not compile; without one, the
// same file shows that correct use does.
#include <string>

#include "message_template.h"

inline constexpr Template<2> kTwo{"copied %s to %s"};

std::string Use() {
#if defined(MISUSE_COUNT)
    return FormatText(kTwo, std::string("a"));  // one argument for two slots
#elif defined(MISUSE_TYPE)
    return FormatText(kTwo, std::string("a"), 42);  // a number where text belongs
#elif defined(MISUSE_TEMPLATE)
    constexpr Template<1> kWrong{"copied %s to %s"};  // the text has two slots
    return FormatText(kWrong, std::string("a"));
#else
    return FormatText(kTwo, std::string("a"), "b");
#endif
}
