// The packer's temporary files: their names, the removal of those a killed
// run left, and (on POSIX, running the built packer) an interrupt while an
// output is open, which removes its temporary file and leaves the existing
// output as it was.
#include <gtest/gtest.h>

#include <string>

#include "container_builder.h"
#include "packer_fixture.h"
#include "temp_name.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace {

using namespace test_inputs;

TEST(TempName, NamesTheOutputAndTheWriter) {
    EXPECT_EQ(TempPathFor("/d/OVAK.EXE", 4242), "/d/OVAK.EXE.packer-tmp-4242");
    const struct {
        const char* file;
        std::optional<std::uint64_t> owner;
    } cases[] = {
        {"OVAK.EXE.packer-tmp-4242", 4242},
        {"OVAK.EXE.packer-tmp-", std::nullopt},
        {"OVAK.EXE.packer-tmp-42x", std::nullopt},
        {"OVAK.EXE.packer-tmp--1", std::nullopt},
        {"OVAK.EXE2.packer-tmp-42", std::nullopt},
        {"XOVAK.EXE.packer-tmp-42", std::nullopt},
        {"OVAK.EXE", std::nullopt},
        {"OVAK.EXE.packer-tmp-99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TempOwner(c.file, "OVAK.EXE"), c.owner) << c.file;
}

#ifndef _WIN32

// The built packer run as a child, its error output to `errPath`.
pid_t StartPacker(const std::vector<std::string>& args, const std::string& errPath) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        std::vector<char*> argv = {const_cast<char*>(PACKER_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(PACKER_EXE, argv.data());
        ::_exit(127);
    }
    return pid;
}

int ExitCodeOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class PackerInterrupt : public PackerCommandLine {
protected:
    void SetUp() override {
        PackerCommandLine::SetUp();
        oldPipeAction_ = ::signal(SIGPIPE, SIG_IGN);  // the killed packer's pipe
        // 6 MiB of random literals, a container larger than a pipe holds.
        TokenWriter tokens;
        tokens.Literals(RandomBytes(6 << 20, 9));
        container_ = tokens.Container(6 << 20);
        ASSERT_EQ(::mkfifo(PathOf("in.pipe").c_str(), 0600), 0);
        Write("out.bin", Text(1000, 8));  // an existing output
    }
    void TearDown() override {
        ::signal(SIGPIPE, oldPipeAction_);
        PackerCommandLine::TearDown();
    }

    // Starts `packer unpack in.pipe out.bin` and feeds it the container's
    // first part: the packer has made its temporary file and waits for the
    // rest of the container, as long as this test holds it back.
    pid_t StartWriting(int& pipeFd) {
        const pid_t pid = StartPacker({"unpack", PathOf("in.pipe"), PathOf("out.bin")}, errPath_);
        pipeFd = ::open(PathOf("in.pipe").c_str(), O_WRONLY);
        const std::size_t part = container_.size() * 3 / 4;
        for (std::size_t at = 0; at < part;) {
            const ssize_t n = ::write(pipeFd, container_.data() + at, part - at);
            if (n <= 0) break;
            at += std::size_t(n);
        }
        temp_ = TempPathFor(PathOf("out.bin"), std::uint64_t(pid));
        // However slow the machine: the bound only ends a run that fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!fs::exists(temp_) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(fs::exists(temp_)) << "the packer made no temporary file";
        return pid;
    }

    Bytes container_;
    std::string temp_;
    std::string errPath_ = (fs::temp_directory_path() / ("packer_err_" + std::to_string(::getpid()))).string();
    void (*oldPipeAction_)(int) = nullptr;
};

TEST_F(PackerInterrupt, AnInterruptedWriteLeavesNothingBehind) {
    const auto before = Snapshot();
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        int pipeFd = -1;
        const pid_t pid = StartWriting(pipeFd);
        ::kill(pid, signal);
        EXPECT_EQ(ExitCodeOf(pid), 130);
        ::close(pipeFd);
        EXPECT_TRUE(Snapshot() == before) << "the temporary file is left, or the output changed";
        const Bytes err = ReadFile(errPath_);
        EXPECT_EQ(std::string(err.begin(), err.end()), "packer: interrupted; the unfinished output was removed\n");
    }
    fs::remove(errPath_);
}

// Interrupted before any output was started (still waiting for its input),
// the packer says so rather than that it removed one.
TEST_F(PackerInterrupt, AnInterruptBeforeAnyOutputSaysNoneWasWritten) {
    const auto before = Snapshot();
    const pid_t pid = StartPacker({"unpack", PathOf("in.pipe"), PathOf("out.bin")}, errPath_);
    // The packer opens its input after installing its handlers: once this
    // open returns, it waits for the container's first bytes.
    const int pipeFd = ::open(PathOf("in.pipe").c_str(), O_WRONLY);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(ExitCodeOf(pid), 130);
    ::close(pipeFd);
    EXPECT_TRUE(Snapshot() == before);
    const Bytes err = ReadFile(errPath_);
    EXPECT_EQ(std::string(err.begin(), err.end()), "packer: interrupted; no output was being written\n");
    fs::remove(errPath_);
}

// A run killed outright leaves its temporary file; the next run writing the
// same output removes it, and leaves what is not a stale temporary file of
// that output: another output's, one a live writer holds, a name that only
// looks alike.
TEST_F(PackerInterrupt, TheNextRunRemovesWhatAKilledRunLeft) {
    int pipeFd = -1;
    const pid_t pid = StartWriting(pipeFd);
    ::kill(pid, SIGKILL);
    EXPECT_EQ(ExitCodeOf(pid), 128 + SIGKILL);
    ::close(pipeFd);
    ASSERT_TRUE(fs::exists(temp_));

    Write("other.bin.packer-tmp-1", {1});
    Write("out.bin.packer-tmp-7x", {2});
    const std::string held = TempPathFor(PathOf("out.bin"), std::uint64_t(::getpid()));  // this test is alive
    Write(fs::path(held).filename().string(), {3});
    const int heldFd = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);

    const Bytes text = Text(5000, 10);
    Write("in.bin", text);
    const pid_t next = StartPacker({"pack", PathOf("in.bin"), PathOf("out.bin"), "--force"}, errPath_);
    EXPECT_EQ(ExitCodeOf(next), 0) << ReadFile(errPath_).size();
    EXPECT_FALSE(fs::exists(temp_));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(dir_ / "other.bin.packer-tmp-1"));
    EXPECT_TRUE(fs::exists(dir_ / "out.bin.packer-tmp-7x"));
    EXPECT_TRUE(Decode(Read("out.bin")) == text);
    ::close(heldFd);
    fs::remove(errPath_);
}

#endif

}  // namespace
