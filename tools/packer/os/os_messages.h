// The texts of the packer's operating-system layer (English, like the rest of
// the packer's): what failed on a file, before ": " and the system's reason,
// and the line the interrupt handler writes. A text with a "%s" is a
// template its argument fills (FormatText, message_template.h).
#pragma once

#include "message_template.h"

namespace packer_os_msg {

inline constexpr const char* kCannotOpen = "cannot open";
inline constexpr const char* kCannotRead = "cannot read";
inline constexpr const char* kCannotWrite = "cannot write (it is left as it was)";
inline constexpr const char* kCannotReplace = "cannot be replaced (it is left as it was)";
// Its temporary file cannot be made in its folder.
inline constexpr Template<1> kCannotWriteIn{"cannot write in folder %s"};
inline constexpr const char* kCannotWriteHere = "cannot write in the current folder";
// A system error the system has no text for: its number.
inline constexpr Template<1> kWindowsError{"Windows error %s"};
// Written by the interrupt handler as it stands: when it removed an output's
// temporary file, and when no output was being written.
inline constexpr char kInterrupted[] = "packer: interrupted; the unfinished output was removed\n";
inline constexpr char kInterruptedBefore[] = "packer: interrupted; no output was being written\n";

}  // namespace packer_os_msg
