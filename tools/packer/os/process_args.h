// What the packer's process hands it: its arguments as UTF-8, whether its
// error output is a terminal (progress is shown only there), and the
// platform's own way of asking for help.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ProcessArguments(int argc, char** argv);
bool ErrorOutputIsTerminal();
// True for "/?" on Windows; nothing elsewhere ("/?" could be a path).
bool IsPlatformHelpSwitch(const std::string& arg);
