// The built packer's progress lines as a terminal gets them, through a
// pseudo-terminal: one whole line per step, in the order of the steps, each
// rewritten only to grow with rising figures and ended at 100%; an
// interrupt's message on a line of its own; and nothing when the error
// output is a pipe. Progress shows only after the command's first second,
// so the builds grow until a run shows several steps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "interrupt.h"
#include "packer_fixture.h"

namespace {

using namespace test_inputs;

struct ChildRun {
    int code = -1;
    std::string output;  // the terminal's or, without one, the error output's bytes
};

// The packer run in `dir` with its output and error output on a new
// pseudo-terminal in raw mode (line breaks arrive as written), or with its
// error output to a pipe and its output to /dev/null. With `interrupt`, it
// gets SIGINT once a progress line has begun.
ChildRun RunChild(const std::string& dir, const std::vector<std::string>& args, bool terminal, bool interrupt = false) {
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
        if (interrupt && run.output.find('%') != std::string::npos) {
            ::kill(pid, SIGINT);
            interrupt = false;
        }
    }
    ::close(reader);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A terminal's lines: the progress lines' steps and the percent each ended
// at, after checking that every rewrite ("\r") kept the step, never lowered
// a figure nor shortened the line; then the one line after them.
struct Shown {
    std::vector<std::string> steps;
    std::vector<int> ends;
    std::string last;
};

Shown ShownLines(const std::string& output) {
    static const std::regex kState(R"((.+) (\d+)% \((\d+) s\))");
    Shown shown;
    EXPECT_FALSE(output.empty());
    EXPECT_EQ(output.back(), '\n') << "the last line is whole";
    std::size_t from = 0;
    for (std::size_t end; (end = output.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = output.substr(from, end - from);
        if (line.empty() || line[0] != '\r') {
            EXPECT_EQ(end + 1, output.size()) << "a line after the progress lines: " << line;
            shown.last = line;
            continue;
        }
        std::string step;
        int percent = -1, seconds = -1;
        std::size_t length = 0;
        for (std::size_t at = 1, next; at <= line.size(); at = next + 1) {
            next = std::min(line.find('\r', at), line.size());
            const std::string state = line.substr(at, next - at);
            std::smatch m;
            if (!std::regex_match(state, m, kState)) {
                ADD_FAILURE() << "not a progress state: \"" << state << "\" in " << line;
                break;
            }
            if (step.empty()) step = m[1];
            EXPECT_EQ(m[1], step) << line;
            EXPECT_GE(std::stoi(m[2]), percent) << line;
            EXPECT_GE(std::stoi(m[3]), seconds) << line;
            EXPECT_GE(state.size(), length) << "a rewrite leaves the end of the one before: " << line;
            percent = std::stoi(m[2]);
            seconds = std::stoi(m[3]);
            length = state.size();
        }
        shown.steps.push_back(step);
        shown.ends.push_back(percent);
    }
    return shown;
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

const std::vector<std::string> kSetupSteps = {
    "reading NEW.EXE",
    "reading OLD.EXE",
    "packing NEW.EXE: sorting",
    "packing NEW.EXE: matching",
    "packing NEW.EXE: parsing",
    "packing NEW.EXE: coding",
    "patching from OLD.EXE: analysing",
    "patching from OLD.EXE: sorting",
    "patching from OLD.EXE: coding",
    "writing SETUP.exe",
};
const std::vector<std::string> kSetupArgs = {"setup",   "NEW.EXE", "SETUP.exe", "--from",
                                             "OLD.EXE", "--full",  "--stub",    "stub.exe"};

TEST_F(PackerProgress, ShowsEachStepOnAWholeLineOfItsOwn) {
    Shown shown;
    for (std::size_t size = 1 << 20; size <= (64u << 20) && shown.steps.size() < 4; size *= 2) {
        SCOPED_TRACE(size);
        WriteBuilds(size);
        const ChildRun run = RunChild(dir_.string(), kSetupArgs, true);
        ASSERT_EQ(run.code, 0) << run.output;
        shown = ShownLines(run.output);
        EXPECT_EQ(shown.last.rfind("SETUP.exe: ", 0), 0u) << "the summary ends the output";
        // Once a step shows, every step after it shows too, in order, and ends at 100%.
        ASSERT_LE(shown.steps.size(), kSetupSteps.size()) << run.output;
        EXPECT_EQ(shown.steps,
                  std::vector<std::string>(kSetupSteps.end() - std::ptrdiff_t(shown.steps.size()), kSetupSteps.end()))
            << run.output;
        EXPECT_EQ(shown.ends, std::vector<int>(shown.steps.size(), 100)) << run.output;
    }
    ASSERT_GE(shown.steps.size(), 4u) << "no run of up to 64 MB took long enough to show several steps";

    // The same run with its error output on a pipe shows nothing.
    const ChildRun piped = RunChild(dir_.string(), kSetupArgs, false);
    EXPECT_EQ(piped.code, 0);
    EXPECT_EQ(piped.output, "");
}

// Interrupted while a step's line is open (packing or patching, before
// any output is begun), the packer ends that line before its own message,
// which says no output was being written, and leaves none.
TEST_F(PackerProgress, AnInterruptEndsTheOpenLineFirst) {
    ChildRun run;
    for (std::size_t size = 1 << 20; size <= (64u << 20) && run.code != kInterruptedExit; size *= 2) {
        SCOPED_TRACE(size);
        WriteBuilds(size);
        test_inputs::fs::remove(dir_ / "SETUP.exe");  // made by a run that ended before it showed a line
        run = RunChild(dir_.string(), kSetupArgs, true, true);
    }
    ASSERT_EQ(run.code, kInterruptedExit) << "no run of up to 64 MB showed a progress line before it ended";
    const Shown shown = ShownLines(run.output);
    EXPECT_EQ(shown.last, "packer: interrupted; no output was being written") << run.output;
    ASSERT_FALSE(shown.steps.empty()) << run.output;
    EXPECT_FALSE(test_inputs::fs::exists(dir_ / "SETUP.exe"));
}

}  // namespace
