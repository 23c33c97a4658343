// The packer's messages and report lines filled in: each is one template of
// messages.h whose "%s" stand, in order, for the arguments given; and the
// numbers they show.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// The template with its n-th "%s" replaced by the n-th argument; an
// argument's own "%s" stays as it is, and missing arguments leave theirs.
std::string FormatText(const char* pattern, std::initializer_list<std::string> args);

// A count in digits grouped by three with commas ("1,291,017"), as byte
// counts are shown to people.
std::string Grouped(std::uint64_t n);

// part as a share of whole, with two decimals ("42.17%").
std::string Percent(double part, double whole);

// "1 earlier build" or "N earlier builds": the template for one or for many.
std::string Counted(std::uint64_t n, const char* one, const char* many);

// A number after the word its report line starts with ("base ", "banner "),
// padded to the labels' column.
std::string LabelNumber(std::size_t number, const std::string& word);
