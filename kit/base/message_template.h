// Message templates: a text whose "%s" slots are counted when the constant
// is made, so its type says how many strings fill it, and FormatText, which
// fills them. A template declared with another count than its text holds,
// or filled with another number of arguments or with a number where text
// belongs, does not compile (tests/message_template_misuse.cpp). Every
// layer's texts with slots are such templates.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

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

// pattern with its n-th "%s" replaced by the n-th argument; an argument's
// own "%s" stays as it is. Called through FormatText, which checks the
// count and the types.
std::string FillSlots(const char* pattern, std::initializer_list<std::string_view> args);

// The template filled with exactly as many strings as it has slots: another
// count, or a number (which is first made text: std::to_string), does not
// compile.
template <std::size_t kSlots, typename... Args>
std::string FormatText(const Template<kSlots>& pattern, const Args&... args) {
    static_assert(sizeof...(Args) == kSlots, "a message takes exactly as many arguments as its template has %s");
    static_assert((std::is_convertible_v<const Args&, std::string_view> && ...),
                  "a message's arguments are text: make a number text first (Grouped, std::to_string)");
    return FillSlots(pattern.Text(), {std::string_view(args)...});
}
