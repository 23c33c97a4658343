// The numbers the packer's messages and report lines show, made text for
// the templates of messages.h (FormatText, message_template.h).
#pragma once

#include <cstdint>
#include <string>

#include "message_template.h"

namespace packer {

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

}  // namespace packer
