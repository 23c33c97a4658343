// The packer's command line: help, the version and usage errors, then one
// command, its failures reported as one line naming the file.
#include "cli.h"

#include <new>

#include "command_context.h"
#include "command_line.h"
#include "exceptions.h"
#include "file_system.h"
#include "message_format.h"
#include "messages.h"
#include "packer_version.h"

namespace packer {

namespace {

// Looked up in the running program's directory when --stub is not given.
constexpr const char* kDefaultStub = "setup-stub.exe";

// ParseCommandLine has already matched the operand count to the command's form, so a[0] and a[1]
// exist for the two-operand commands. unpack gets only the first --from. Setup is told whether the
// stub was defaulted, and an empty banner means none.
void Run(CommandContext& c, const CommandLine& line) {
    const std::vector<std::string>& a = line.operands;
    if (line.command == "pack") Pack(c, a[0], a[1], line.checksum ? &*line.checksum : nullptr, line.force);
    const std::string from = line.from.empty() ? std::string() : line.from[0];
    if (line.command == "unpack") Unpack(c, a[0], a[1], from, line.force);
    if (line.command == "info") Info(c, a[0]);
    if (line.command == "verify") Verify(c, a[0], a[1], line.from, line.requireSigned);
    if (line.command == "setup") {
        const std::string stub = line.stub ? *line.stub : OwnExecutableDir() + "/" + kDefaultStub;
        Setup(c, a[0], a[1], stub, !line.stub, line.from, line.full, line.force, line.banner ? *line.banner : "");
    }
}

// The progress line is broken first so the failure starts on a line of its own. The file and ": "
// appear only when a file is named, and the details follow as given.
void Fail(CommandContext& c, const std::string& file, const std::string& cause, const std::string& details = {}) {
    c.progress.Break();
    c.err << packer_msg::kFailurePrefix;
    if (!file.empty()) c.err << file << ": ";
    c.err << cause << '\n' << details << std::flush;
}

}  // namespace

// Help, the version and usage errors return before any progress lines or context exist.
int RunPacker(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool showProgress) {
    const CommandLine line = ParseCommandLine(args);
    switch (line.action) {
    case CommandLine::Action::kHelp:
        out << UsageOf(line.command) << std::flush;
        return 0;
    case CommandLine::Action::kVersion:
        out << FormatText(packer_msg::kVersionLine, kPackerVersion) << std::flush;
        return 0;
    case CommandLine::Action::kUsageError:
        err << packer_msg::kUsageErrorPrefix << line.problem << '\n' << UsageOf(line.command) << std::flush;
        return 2;
    case CommandLine::Action::kRun:
        break;
    }

    ProgressLines lines(err, showProgress);
    CommandContext c{out, err, lines};
    // The catch order matters: FileFailure and DetailedFailure derive from Exception, so they come
    // before it, and bad_alloc comes before std::exception.
    try {
        Run(c, line);
        out << std::flush;
        return 0;
    } catch (const FileFailure& e) {
        Fail(c, e.File(), e.Message(), e.Details());
    } catch (const DetailedFailure& e) {
        Fail(c, {}, e.Message(), e.Details());
    } catch (const Exception& e) {
        Fail(c, {}, e.Message());
    } catch (const std::bad_alloc&) {
        Fail(c, {}, packer_msg::kOutOfMemory);
    } catch (const std::exception& e) {
        Fail(c, {}, e.what());
    }
    // Every caught failure ends here with exit code 1.
    return 1;
}

}  // namespace packer
