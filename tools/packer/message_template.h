// A message template: a text whose "%s" slots are counted when the constant
// is made, so its type says how many strings fill it (FormatText,
// message_format.h). A template declared with another count than its text
// holds does not compile.
#pragma once

#include <cstddef>

// The number of "%s" in text.
constexpr std::size_t SlotsIn(const char* text) {
    std::size_t slots = 0;
    for (; *text; ++text)
        if (text[0] == '%' && text[1] == 's') ++slots;
    return slots;
}

template <std::size_t kSlots>
class Template {
public:
    // Made in a constant expression, a text with another count throws,
    // which is a compile error there.
    constexpr explicit Template(const char* text) : text_(text) {
        if (SlotsIn(text) != kSlots) throw "the template's text holds another number of %s than its type";
    }
    constexpr const char* Text() const { return text_; }

private:
    const char* text_;
};
