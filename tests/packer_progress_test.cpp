// The built packer's progress lines as a terminal gets them, through a
// pseudo-terminal: one whole line per step, in the order of the steps, each
// rewritten only to grow with rising figures and ended at 100%; and nothing
// when the error output is a pipe. Progress shows only after the command's
// first second, so the builds grow until a run shows several steps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "packer_fixture.h"

namespace {

using namespace test_inputs;

struct ChildRun {
    int code = -1;
    std::string output;  // the terminal's or, without one, the error output's bytes
};

// The packer run in `dir` with its output and error output on a new
// pseudo-terminal in raw mode (line breaks arrive as written), or with its
// error output to a pipe and its output to /dev/null.
ChildRun RunChild(const std::string& dir, const std::vector<std::string>& args, bool terminal) {
    int reader = -1, writer = -1;
    if (terminal) {
        reader = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(reader, 0);
        EXPECT_EQ(::grantpt(reader), 0);
        EXPECT_EQ(::unlockpt(reader), 0);
        writer = ::open(::ptsname(reader), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(writer, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(writer, TCSANOW, &raw);
    } else {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        reader = fds[0];
        writer = fds[1];
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = terminal ? writer : ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(writer, 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv = {const_cast<char*>(PACKER_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(PACKER_EXE, argv.data());
        ::_exit(127);
    }
    ::close(writer);
    ChildRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO once the terminal's last writer has gone
        run.output.append(buffer, std::size_t(got));
    }
    ::close(reader);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The steps shown, after checking every progress line: rewritten ("\r")
// only with the same step and rising figures, never shorter, and ended at
// 100% with a line break. The last line is the output's summary.
std::vector<std::string> ShownSteps(const std::string& output) {
    static const std::regex kState(R"((.+) (\d+)% \((\d+) s\))");
    std::vector<std::string> steps;
    EXPECT_FALSE(output.empty());
    EXPECT_EQ(output.back(), '\n') << "the last line is whole";
    std::size_t from = 0;
    for (std::size_t end; (end = output.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = output.substr(from, end - from);
        if (line.empty() || line[0] != '\r') {
            EXPECT_EQ(end + 1, output.size()) << "only the summary is not a progress line: " << line;
            continue;
        }
        std::string step;
        int percent = -1, seconds = -1;
        std::size_t length = 0;
        for (std::size_t at = 1, next; at <= line.size(); at = next + 1) {
            next = std::min(line.find('\r', at), line.size());
            const std::string shown = line.substr(at, next - at);
            std::smatch m;
            if (!std::regex_match(shown, m, kState)) {
                ADD_FAILURE() << "not a progress state: \"" << shown << "\" in " << line;
                break;
            }
            if (step.empty()) step = m[1];
            EXPECT_EQ(m[1], step) << line;
            EXPECT_GE(std::stoi(m[2]), percent) << line;
            EXPECT_GE(std::stoi(m[3]), seconds) << line;
            EXPECT_GE(shown.size(), length) << "a rewrite leaves the end of the one before: " << line;
            percent = std::stoi(m[2]);
            seconds = std::stoi(m[3]);
            length = shown.size();
        }
        EXPECT_EQ(percent, 100) << line;
        steps.push_back(step);
    }
    return steps;
}

class PackerProgress : public PackerCommandLine {
protected:
    // A new build and an earlier one of about `size` bytes, and a stub.
    void WriteBuilds(std::size_t size) {
        Bytes fresh = Concat({Program(), Text(size / 2, 3), RandomBytes(size / 4, 4), Text(size / 4, 5)});
        Bytes old = fresh;
        for (std::size_t at = 5000; at < old.size(); at += 9000) old[at] ^= 0x5A;
        Write("NEW.EXE", fresh);
        Write("OLD.EXE", old);
        Write("stub.exe", Stub());
    }
};

TEST_F(PackerProgress, ShowsEachStepOnAWholeLineOfItsOwn) {
    const std::vector<std::string> all = {
        "reading NEW.EXE",
        "reading OLD.EXE",
        "packing NEW.EXE: sorting",
        "packing NEW.EXE: matching",
        "packing NEW.EXE: parsing",
        "packing NEW.EXE: coding",
        "patching from OLD.EXE: sorting",
        "patching from OLD.EXE: coding",
        "writing SETUP.exe",
    };
    const std::vector<std::string> args = {"setup",   "NEW.EXE", "SETUP.exe", "--from",
                                           "OLD.EXE", "--full",  "--stub",    "stub.exe"};
    std::vector<std::string> steps;
    std::size_t size = 1 << 20;
    for (; size <= (64u << 20) && steps.size() < 4; size *= 2) {
        SCOPED_TRACE(size);
        WriteBuilds(size);
        const ChildRun run = RunChild(dir_.string(), args, true);
        ASSERT_EQ(run.code, 0) << run.output;
        steps = ShownSteps(run.output);
        EXPECT_EQ(run.output.rfind("SETUP.exe: ", 0) == 0, steps.empty()) << "the summary ends the output";
        // Once a step shows, every step after it shows too, in order.
        ASSERT_LE(steps.size(), all.size()) << run.output;
        EXPECT_EQ(steps, std::vector<std::string>(all.end() - std::ptrdiff_t(steps.size()), all.end())) << run.output;
    }
    ASSERT_GE(steps.size(), 4u) << "no run of up to 64 MB took long enough to show several steps";

    // The same run with its error output on a pipe shows nothing.
    const ChildRun piped = RunChild(dir_.string(), args, false);
    EXPECT_EQ(piped.code, 0);
    EXPECT_EQ(piped.output, "");
}

}  // namespace
