// The PE library's failure texts (English, for the packer's users): what
// makes a file unfit to be a SETUP stub, and what is wrong with an image or
// a SETUP.exe read back. "%s" is the reason.
#pragma once

namespace pe_msg {
inline constexpr const char* kNotPe = "is not a Windows executable: %s";
inline constexpr const char* kNotStub = "is not a SETUP stub: %s";
inline constexpr const char* kStubLayout = "cannot take new resources: %s";
inline constexpr const char* kNoPayload = "it carries no payload resources (EXE and EXESUM, or EXEPATCH and EXESUM)";
inline constexpr const char* kResourceLoop = "a resource directory is reached twice";
inline constexpr const char* kResourceOverlap = "the resources overlap";
inline constexpr const char* kVersionBlock = "a block of the version resource runs past its bounds";
}  // namespace pe_msg
