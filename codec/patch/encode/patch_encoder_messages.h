// The patch encoder's failure texts (English, for the packer's users). "%s"
// is the byte count.
#pragma once

namespace patch_encoder_msg {
inline constexpr const char* kBuildTooLarge = "a build has %s bytes, more than a patch holds (1073741824)";
}  // namespace patch_encoder_msg
