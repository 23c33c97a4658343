// A Windows image as info, verify and unpack read it: a SETUP.exe, or a
// SETUP stub (the forms and no payload), which only info describes; any
// other program is refused saying what it is.
#pragma once

#include "file_system.h"
#include "setup_contents.h"

namespace packer {

// The contents of a SETUP.exe or a SETUP stub. Throws Exception: "is
// neither a container nor a SETUP.exe: <why>" when the headers or
// resources cannot be read, "is a Windows program (or a DLL or driver),
// not a SETUP.exe or a container" for any other image.
SetupContents ReadSetupOrStub(const ByteVector& image);

// Refuses a SETUP stub, which carries no build.
void RequirePayload(const SetupContents& contents);

}  // namespace packer
