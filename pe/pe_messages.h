// The PE library's failure texts (English, for the packer's users): what
// makes a file unfit to be a SETUP stub. "%s" is the reason.
#pragma once

namespace pe_msg {
inline constexpr const char* kNotPe = "is not a Windows executable: %s";
inline constexpr const char* kNotStub = "is not a SETUP stub: %s";
inline constexpr const char* kStubLayout = "cannot take new resources: %s";
}  // namespace pe_msg
