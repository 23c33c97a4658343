// Reading the command line against a table of the commands.
#include "command_line.h"

#include "exceptions.h"
#include "messages.h"
#include "process_args.h"

namespace {

struct CommandSpec {
    const char* name;
    std::vector<const char*> operands;
    const char* valueOption;  // its one option with a value, or nullptr
    bool force;               // whether it takes --force
    const char* usage;
};

const std::vector<CommandSpec>& Commands() {
    static const std::vector<CommandSpec> kCommands = {
        {"pack", {"IN", "OUT"}, "--checksum", true, packer_msg::kUsagePack},
        {"unpack", {"IN", "OUT"}, nullptr, true, packer_msg::kUsageUnpack},
        {"info", {"FILE"}, nullptr, false, packer_msg::kUsageInfo},
        {"verify", {"SETUP.exe", "GAME.EXE"}, nullptr, false, packer_msg::kUsageVerify},
        {"setup", {"PAYLOAD", "OUT"}, "--stub", true, packer_msg::kUsageSetup},
    };
    return kCommands;
}

const CommandSpec* Find(const std::string& name) {
    for (const CommandSpec& spec : Commands())
        if (name == spec.name) return &spec;
    return nullptr;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || IsPlatformHelpSwitch(arg); }

CommandLine Error(CommandLine line, const char* pattern, const std::string& arg) {
    line.action = CommandLine::Action::kUsageError;
    line.problem = FormatMessage1(pattern, arg);
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    if (args.empty()) return Error(line, packer_msg::kNoCommand, "");
    const std::string& first = args[0];
    if (IsHelp(first)) {
        line.action = CommandLine::Action::kHelp;
        return line;
    }
    if (first == "--version") {
        line.action = CommandLine::Action::kVersion;
        return line;
    }
    if (first.size() > 1 && first[0] == '-') return Error(line, packer_msg::kUnknownOption, first);
    const CommandSpec* spec = Find(first);
    if (!spec) return Error(line, packer_msg::kUnknownCommand, first);
    line.command = first;
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--")
            break;
        else if (IsHelp(args[i])) {
            line.action = CommandLine::Action::kHelp;
            return line;
        }

    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (spec->force && arg == "--force") {
            line.force = true;
        } else if (spec->valueOption && arg.rfind(spec->valueOption, 0) == 0 &&
                   (arg.size() == std::string(spec->valueOption).size() ||
                    arg[std::string(spec->valueOption).size()] == '=')) {
            const std::size_t nameSize = std::string(spec->valueOption).size();
            std::optional<std::string>& value = line.command == "pack" ? line.checksum : line.stub;
            if (value) return Error(line, packer_msg::kOptionTwice, spec->valueOption);
            if (arg.size() > nameSize)
                value = arg.substr(nameSize + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return Error(line, packer_msg::kOptionNeedsValue, spec->valueOption);
            if (value->empty()) return Error(line, packer_msg::kOptionNeedsValue, spec->valueOption);
        } else {
            return Error(line, packer_msg::kUnknownOption, arg);
        }
    }
    if (line.operands.size() < spec->operands.size())
        return Error(line, packer_msg::kMissingArgument, spec->operands[line.operands.size()]);
    if (line.operands.size() > spec->operands.size())
        return Error(line, packer_msg::kExtraArgument, line.operands[spec->operands.size()]);
    line.action = CommandLine::Action::kRun;
    return line;
}

const char* UsageOf(const std::string& command) {
    const CommandSpec* spec = Find(command);
    return spec ? spec->usage : packer_msg::kUsage;
}
