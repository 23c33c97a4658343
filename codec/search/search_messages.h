// The search structures' failure texts (English, for the packer's users).
// "%s" is the byte count.
#pragma once

namespace search_msg {
inline constexpr const char* kInputTooLarge = "the input has %s bytes, more than a suffix array holds (2147483647)";
}  // namespace search_msg
