// The update's own banner lines: a publisher's text file (setup --banner)
// made into the BANNER resource, and a SETUP.exe's BANNER resource read
// back for info. The resource's rules are in banner_format.h.
#pragma once

#include <string>
#include <vector>

#include "file_system.h"

namespace packer {

// The BANNER resource for the text of a banner file: UTF-8 with or without
// a byte order mark (dropped), lines ended by CRLF or LF (LF in the
// resource), a tab drawn as a space, and the line ends and empty lines at
// the end dropped. Throws Exception, with the line at fault, when the text
// is not UTF-8, holds another control character (a lone CR among them),
// has no text or more lines than the banner shows, or a line is too wide
// for it.
ByteVector BannerResourceOf(const ByteVector& file);

// The lines a BANNER resource shows. Throws Exception, with the reason, when
// it breaks a rule SETUP.exe checks (all but the width): SETUP.exe then
// shows its built-in lines.
std::vector<std::string> CarriedBannerLines(const ByteVector& resource);

}  // namespace packer
