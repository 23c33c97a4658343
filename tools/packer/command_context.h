// What the packer's commands work with: the output streams and the progress
// lines; and their failures: one about a file, named where it is raised,
// and one that carries lines of detail after its one line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "exceptions.h"
#include "progress_lines.h"

namespace packer {

struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    ProgressLines& progress;  // on err, when that is a terminal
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

// A failure about one file: "packer: FILE: message", then its details.
class FileFailure : public Exception {
public:
    FileFailure(std::string file, std::string message, std::string details = {})
        : Exception(std::move(message)), file_(std::move(file)), details_(std::move(details)) {}
    const std::string& File() const { return file_; }
    const std::string& Details() const { return details_; }

private:
    std::string file_;
    std::string details_;
};

// work()'s result; a failure it raises that names no file yet (a lower
// layer's Exception, a DetailedFailure) becomes one about `file`. Nested,
// the innermost file named stays.
template <typename Work>
auto AboutFile(const std::string& file, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const FileFailure&) {
        throw;
    } catch (const DetailedFailure& e) {
        throw FileFailure(file, e.Message(), e.Details());
    } catch (const Exception& e) {
        throw FileFailure(file, e.Message());
    }
}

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

}  // namespace packer
