// The path of the game's executable in the folder the registry names.
#pragma once

#include <string>

inline constexpr const char* kGameExecutable = "OVAK.EXE";

// `installDir` followed by "OVAK.EXE", with a "\" between when the folder
// does not end in "\" or "/". "" when `installDir` names no absolute folder:
// empty, relative, drive-relative ("C:game"), an unexpanded "%VAR%", or a
// device path ("\\.\", "\\?\", "\??\"). Only a drive-letter path ("C:\...")
// or a UNC path ("\\server\share...") names one.
std::string GameExecutablePath(const std::string& installDir);
