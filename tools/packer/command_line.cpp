// Reading the command line against a table of the commands.
#include "command_line.h"

#include "banner_format.h"
#include "exceptions.h"
#include "message_format.h"
#include "messages.h"
#include "process_args.h"

namespace packer {

namespace {

// One row per command. The operand names are quoted in missing-argument errors, and their count is
// the exact number of operands allowed.
struct CommandForm {
    const char* name;
    std::vector<const char*> operands;
    std::vector<const char*> valueOptions;  // its options with a value
    std::vector<const char*> flags;         // its options without one
    std::string usage;
};

// Built once, on the first call. The setup usage has the banner line limit filled in.
const std::vector<CommandForm>& Commands() {
    static const std::vector<CommandForm> kCommands = {
        {"pack", {"IN", "OUT"}, {"--checksum"}, {"--force"}, packer_msg::kUsagePack},
        {"unpack", {"IN", "OUT"}, {"--from"}, {"--force"}, packer_msg::kUsageUnpack},
        {"info", {"FILE"}, {}, {}, packer_msg::kUsageInfo},
        {"verify", {"SETUP.exe", "GAME.EXE"}, {"--from"}, {"--signed"}, packer_msg::kUsageVerify},
        {"setup",
         {"PAYLOAD", "OUT"},
         {"--stub", "--from", "--banner"},
         {"--full", "--force"},
         FormatText(packer_msg::kUsageSetup, std::to_string(payload::kMaxBannerLines))},
    };
    return kCommands;
}

// Where an option's values go; setup and verify take any number of bases.
struct ValueSlot {
    // SlotOf sets exactly one of `one` and `many`.
    std::optional<std::string>* one = nullptr;
    std::vector<std::string>* many = nullptr;
    bool repeatable = false;
};

// Every other value option falls through to --from and fills `from`. It is repeatable only for
// setup and verify, so unpack given --from twice is refused.
ValueSlot SlotOf(CommandLine& line, const std::string& option) {
    if (option == "--checksum") return {&line.checksum};
    if (option == "--stub") return {&line.stub};
    if (option == "--banner") return {&line.banner};
    return {nullptr, &line.from, line.command == "setup" || line.command == "verify"};
}

// The option `arg` names ("--name" or "--name=value"), or nullptr.
const char* OptionNamed(const std::vector<const char*>& options, const std::string& arg) {
    // A prefix match must end at the option's end or at '='. So "--from=x" matches "--from", but
    // "--fromage" matches nothing.
    for (const char* option : options) {
        const std::size_t size = std::string(option).size();
        if (arg.rfind(option, 0) == 0 && (arg.size() == size || arg[size] == '=')) return option;
    }
    return nullptr;
}

const CommandForm* Find(const std::string& name) {
    for (const CommandForm& form : Commands())
        if (name == form.name) return &form;
    return nullptr;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || IsPlatformHelpSwitch(arg); }

// The command and everything parsed so far are kept, so the caller can show that command's usage
// with the error.
CommandLine Error(CommandLine line, std::string problem) {
    line.action = CommandLine::Action::kUsageError;
    line.problem = std::move(problem);
    return line;
}

CommandLine Error(CommandLine line, const Template<1>& pattern, const std::string& arg) {
    return Error(std::move(line), FormatText(pattern, arg));
}

}  // namespace

// The first argument decides between help, the version, an option error or a command. A lone "-"
// is not taken as an option, so it reaches Find and is reported as an unknown command.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    if (args.empty()) return Error(line, packer_msg::kNoCommand);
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
    const CommandForm* form = Find(first);
    if (!form) return Error(line, packer_msg::kUnknownCommand, first);
    line.command = first;
    // Help is looked for before any option is read. So "pack --bogus --help" shows help rather
    // than an error, while a help switch after "--" stays an operand.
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
        // After "--", or for anything not starting with '-', or for "-" alone, the argument is an
        // operand.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--force" && OptionNamed(form->flags, arg)) {
            line.force = true;
        } else if (arg == "--full" && OptionNamed(form->flags, arg)) {
            line.full = true;
        } else if (arg == "--signed" && OptionNamed(form->flags, arg)) {
            line.requireSigned = true;
        } else if (const char* option = OptionNamed(form->valueOptions, arg)) {
            const std::size_t nameSize = std::string(option).size();
            const ValueSlot slot = SlotOf(line, option);
            // Checked before the value is read, so a second non-repeatable option is refused even
            // when its value would be missing.
            const bool given = slot.one ? slot.one->has_value() : !slot.many->empty();
            if (given && !slot.repeatable) return Error(line, packer_msg::kOptionTwice, option);
            std::string value;
            // A longer arg means the "--name=value" form, and the value starts after the '='.
            // Otherwise the next argument is taken whatever it looks like: "--from --force" makes
            // "--force" the value.
            if (arg.size() > nameSize)
                value = arg.substr(nameSize + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return Error(line, packer_msg::kOptionNeedsValue, option);
            // "--stub=" or an empty next argument gives an empty value, which counts as missing.
            if (value.empty()) return Error(line, packer_msg::kOptionNeedsValue, option);
            if (slot.one)
                *slot.one = value;
            else
                slot.many->push_back(value);
        } else {
            return Error(line, packer_msg::kUnknownOption, arg);
        }
    }
    // --full needs at least one --from.
    if (line.full && line.from.empty()) return Error(line, packer_msg::kFullNeedsFrom, "--full");
    // The first missing operand is named by its form name, so "pack a" reports OUT. The first
    // extra operand is named by its text.
    if (line.operands.size() < form->operands.size())
        return Error(line, packer_msg::kMissingArgument, form->operands[line.operands.size()]);
    if (line.operands.size() > form->operands.size())
        return Error(line, packer_msg::kExtraArgument, line.operands[form->operands.size()]);
    line.action = CommandLine::Action::kRun;
    return line;
}

// An empty or unknown command gets the whole usage.
std::string UsageOf(const std::string& command) {
    const CommandForm* form = Find(command);
    return form ? form->usage : packer_msg::kUsage;
}

}  // namespace packer
