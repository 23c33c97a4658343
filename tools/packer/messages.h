// The packer's own one-line failure texts (English, for publishers' build
// logs). "%s" stands for the argument FormatMessage1 puts in.
#pragma once

namespace packer_msg {
inline constexpr const char* kSameFile = "is the same file as %s";
inline constexpr const char* kDirectory = "is a directory";
inline constexpr const char* kNotRegularOutput = "exists and is not a regular file; it is left alone";
inline constexpr const char* kEmptyInput = "is empty; there is nothing to pack";
inline constexpr const char* kTempFile = "cannot make a temporary file beside it";
inline constexpr const char* kWriteFailed = "could not be written completely; it is left as it was";
inline constexpr const char* kReplaceFailed = "could not be replaced; it is left as it was";
inline constexpr const char* kNotExecutable = "is not a Windows program (no MZ/PE headers)";
inline constexpr const char* kNotProgram = "is a DLL or driver, not a Windows program";
}  // namespace packer_msg
