// The packer's command line read into what to do: a command with its
// operands and options, help, the version, or a usage error saying what is
// wrong. Options may stand anywhere after the command ("--" ends them).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace packer {

struct CommandLine {
    enum class Action { kRun, kHelp, kVersion, kUsageError };
    Action action = Action::kUsageError;
    std::string command;  // empty: help or an error before a command was known
    std::vector<std::string> operands;
    std::optional<std::string> checksum;  // pack --checksum SUMFILE
    std::optional<std::string> stub;      // setup --stub STUB
    std::optional<std::string> banner;    // setup --banner FILE
    std::vector<std::string> from;        // setup, verify, unpack --from OLD (setup, verify: any number)
    bool full = false;                    // setup --full
    bool requireSigned = false;           // verify --signed
    bool force = false;
    std::string problem;  // kUsageError: one line saying what is wrong
};

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage of a command, or the whole usage for an empty or unknown one.
std::string UsageOf(const std::string& command);

}  // namespace packer
