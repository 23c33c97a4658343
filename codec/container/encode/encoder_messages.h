// The encoder's failure texts (English, for the packer's users). The first
// "%s" is the byte count, a second the limit (filled from the format's
// constant).
#pragma once

#include "message_template.h"

namespace encoder_msg {
inline constexpr Template<2> kInputTooLarge{"the input has %s bytes, more than a container holds (%s)"};
inline constexpr Template<1> kTokenStreamTooLong{"the token stream would take %s bytes, more than a container holds"};
}  // namespace encoder_msg
