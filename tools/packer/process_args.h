// What the packer's process hands it: its arguments as UTF-8, and whether
// its error output is a terminal (progress is shown only there).
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ProcessArguments(int argc, char** argv);
bool ErrorOutputIsTerminal();
