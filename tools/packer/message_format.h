// The packer's messages and report lines filled in: each is one template of
// messages.h whose "%s" stand, in order, for the arguments given; and the
// numbers they show.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "message_template.h"

// pattern with its n-th "%s" replaced by the n-th argument; an argument's
// own "%s" stays as it is. Called through FormatText, which checks the
// count and the types.
std::string FillSlots(const char* pattern, std::initializer_list<std::string_view> args);

// The template filled with exactly as many strings as it has slots: another
// count, or a number (which is first made text: Grouped, std::to_string),
// does not compile.
template <std::size_t kSlots, typename... Args>
std::string FormatText(const Template<kSlots>& pattern, const Args&... args) {
    static_assert(sizeof...(Args) == kSlots, "a message takes exactly as many arguments as its template has %s");
    static_assert((std::is_convertible_v<const Args&, std::string_view> && ...),
                  "a message's arguments are text: make a number text first (Grouped, std::to_string)");
    return FillSlots(pattern.Text(), {std::string_view(args)...});
}

// A count in digits grouped by three with commas ("1,291,017"), as byte
// counts are shown to people.
std::string Grouped(std::uint64_t n);

// part as a share of whole, with two decimals ("42.17%").
std::string Percent(double part, double whole);

// "1 earlier build" or "N earlier builds": the template for one or for many.
std::string Counted(std::uint64_t n, const Template<1>& one, const Template<1>& many);

// A number after the word its report line starts with ("base ", "banner "),
// padded to the labels' column.
std::string LabelNumber(std::size_t number, const std::string& word);
