// What the packer's commands work with: the output streams, the progress
// lines, and the file a failure is about; and the failures that
// carry lines of detail after their one line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "exceptions.h"
#include "progress_lines.h"

struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    ProgressLines& progress;  // on err, when that is a terminal
    std::string file;         // named before the message of any failure
};

// A failure whose first line is the message; `details` (each line ending in
// a line break) follow it.
class DetailedFailure : public Exception {
public:
    DetailedFailure(std::string message, std::string details)
        : Exception(std::move(message)), details_(std::move(details)) {}
    const std::string& Details() const { return details_; }

private:
    std::string details_;
};

void Pack(CommandContext& c, const std::string& in, const std::string& out, const std::string* sum, bool force);
// `from`: the earlier build a patch SETUP.exe without the whole build is
// rebuilt from (empty: none given).
void Unpack(CommandContext& c, const std::string& in, const std::string& out, const std::string& from, bool force);
// With `from`, a patch SETUP.exe patching each of those builds into PAYLOAD;
// `full` adds the whole build. `banner`, when not empty, names the text file
// of the update's own banner lines.
void Setup(CommandContext& c, const std::string& payload, const std::string& out, const std::string& stub,
           bool defaultStub, const std::vector<std::string>& from, bool full, bool force, const std::string& banner);
void Info(CommandContext& c, const std::string& in);
// Each of `from` is applied as SETUP.exe would update it. With
// `requireSigned`, an unsigned SETUP.exe fails too.
void Verify(CommandContext& c, const std::string& setup, const std::string& game, const std::vector<std::string>& from,
            bool requireSigned);
