// Reading a version resource (VS_VERSIONINFO): the strings of its
// StringFileInfo tables, such as the "KitVersion" a SETUP stub names.
#pragma once

#include <optional>
#include <string>

#include "pe_image.h"

inline constexpr std::uint16_t kRtVersion = 16;

// The value of `key` (ASCII) in the first string table of the resource that
// has it, as UTF-8; nothing when no table has it. Every block is checked
// against its parent's bounds; throws PeError when one runs past them.
std::optional<std::string> VersionString(const PeBytes& resource, const std::string& key);
