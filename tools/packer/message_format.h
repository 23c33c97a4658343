// The packer's messages and report lines filled in: each is one template of
// messages.h whose "%s" stand, in order, for the arguments given.
#pragma once

#include <initializer_list>
#include <string>

// The template with its n-th "%s" replaced by the n-th argument; an
// argument's own "%s" stays as it is, and missing arguments leave theirs.
std::string FormatText(const char* pattern, std::initializer_list<std::string> args);
