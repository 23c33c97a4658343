// The encoder's failure texts (English, for the packer's users). "%s" is the
// byte count.
#pragma once

namespace encoder_msg {
inline constexpr const char* kInputTooLarge = "the input has %s bytes, more than a container holds (2147483647)";
inline constexpr const char* kTokenStreamTooLong = "the token stream would take %s bytes, more than a container holds";
}  // namespace encoder_msg
