// The search structures' failure texts (English, for the packer's users).
// The first "%s" is the byte count, the second the limit (filled from the
// array's element type).
#pragma once

#include "message_template.h"

namespace search_msg {
inline constexpr Template<2> kInputTooLarge{"the input has %s bytes, more than a suffix array holds (%s)"};
}  // namespace search_msg
