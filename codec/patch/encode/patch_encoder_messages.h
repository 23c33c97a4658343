// The patch encoder's failure texts (English, for the packer's users). The
// first "%s" is the byte count, the second the limit (filled from the
// format's constant).
#pragma once

#include "message_template.h"

namespace patch_encoder_msg {
inline constexpr Template<2> kBuildTooLarge{"a build has %s bytes, more than a patch holds (%s)"};
}  // namespace patch_encoder_msg
