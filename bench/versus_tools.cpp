// Timing whole commands: each run is a child process with its output sent to
// a file, timed on the wall clock; its peak memory comes from wait4. The two
// commands of a comparison take turns, so a busy spell of the machine falls
// on both, and each keeps its best run.
#include "versus_tools.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPackRounds = 7;
constexpr int kUnpackRounds = 11;
constexpr std::uintmax_t kUnpackInputSize = std::uintmax_t(64) << 20;

struct RunResult {
    bool ok = false;
    double seconds = 0;
    long peakKib = 0;
};

// Runs args (args[0] looked up on PATH) with stdout to stdoutPath, or to
// /dev/null when it is empty.
RunResult Run(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0) _exit(127);
        dup2(out, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    RunResult result;
    if (child < 0) return result;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) return result;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.peakKib = usage.ru_maxrss;
    return result;
}

struct Best {
    double seconds = 1e9;
    long peakKib = 0;
    void Take(const RunResult& r) {
        seconds = std::min(seconds, r.seconds);
        peakKib = std::max(peakKib, r.peakKib);
    }
};

bool SameFiles(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), {}, std::istreambuf_iterator<char>(fb), {});
}

// The folder's .dll files, then its .exe files, each in name order, end to
// end up to kUnpackInputSize bytes.
bool MakeUnpackInput(const fs::path& dir, const fs::path& to) {
    std::vector<fs::path> dlls, exes;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".dll") dlls.push_back(e.path());
        if (e.path().extension() == ".exe") exes.push_back(e.path());
    }
    std::sort(dlls.begin(), dlls.end());
    std::sort(exes.begin(), exes.end());
    dlls.insert(dlls.end(), exes.begin(), exes.end());
    std::ofstream out(to, std::ios::binary);
    std::uintmax_t left = kUnpackInputSize;
    std::vector<char> buffer(1 << 20);
    for (const fs::path& f : dlls) {
        std::ifstream in(f, std::ios::binary);
        while (left > 0 && in) {
            in.read(buffer.data(), std::streamsize(std::min<std::uintmax_t>(buffer.size(), left)));
            out.write(buffer.data(), in.gcount());
            left -= std::uintmax_t(in.gcount());
        }
        if (left == 0) break;
    }
    return left == 0 && out.good();
}

void PrintPair(const char* ours, const Best& a, const char* theirs, const Best& b) {
    std::printf("  %-34s %7.3f s  %7ld KiB peak\n", ours, a.seconds, a.peakKib);
    std::printf("  %-34s %7.3f s  %7ld KiB peak\n", theirs, b.seconds, b.peakKib);
    std::fflush(stdout);
}

bool Fail(const char* what) {
    std::printf("  %s\n", what);
    return false;
}

}  // namespace

bool PrintToolRatios(const std::string& packerPath, const std::string& packInput, const std::string& wineDir) {
    char pattern[] = "/tmp/bench-XXXXXX";
    if (!mkdtemp(pattern)) return Fail("no temporary folder");
    const fs::path work = pattern;
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{work};

    std::printf("\nAgainst the command-line tools (best of runs, wall clock, file to file)\n\n");
    std::printf("packing %s:\n", packInput.c_str());
    const std::string packed = (work / "packed.ovk").string(), xzOut = (work / "packed.xz").string();
    Best pack, xz;
    for (int round = 0; round < kPackRounds; ++round) {
        const RunResult a = Run({packerPath, "pack", packInput, packed});
        const RunResult b = Run({"xz", "-9e", "-k", "-c", packInput}, xzOut);
        if (!a.ok) return Fail("packer pack failed");
        if (!b.ok) return Fail("xz -9e failed (is xz-utils installed?)");
        pack.Take(a);
        xz.Take(b);
    }
    PrintPair("packer pack", pack, "xz -9e", xz);

    const fs::path big = work / "executables.bin";
    std::printf("\nunpacking 64 MiB of executables from %s:\n", wineDir.c_str());
    if (!MakeUnpackInput(wineDir, big)) return Fail("not 64 MiB of executables there");
    const std::string container = (work / "executables.ovk").string(), zst = (work / "executables.zst").string();
    const std::string ourOut = (work / "ours.out").string(), zstdOut = (work / "zstd.out").string();
    if (!Run({packerPath, "pack", big.string(), container}).ok) return Fail("packer pack failed");
    if (!Run({"zstd", "-q", "-f", big.string(), "-o", zst}).ok) return Fail("zstd failed (is zstd installed?)");
    Best unpack, zstd;
    for (int round = 0; round < kUnpackRounds; ++round) {
        // Each run writes a new file: what replacing the previous run's
        // output costs would depend on how much of it the file system has
        // written back by then.
        std::error_code ec;
        fs::remove(ourOut, ec);
        fs::remove(zstdOut, ec);
        const RunResult a = Run({packerPath, "unpack", container, ourOut});
        const RunResult b = Run({"zstd", "-d", "-q", "-f", zst, "-o", zstdOut});
        if (!a.ok || !b.ok) return Fail("an unpack failed");
        unpack.Take(a);
        zstd.Take(b);
    }
    if (!SameFiles(ourOut, big) || !SameFiles(zstdOut, big)) return Fail("MISMATCH: an unpacked file differs");
    PrintPair("packer unpack", unpack, "zstd -d (zstd's default level)", zstd);

    std::printf("\npack / xz -9e     %.2fx  (goal at most 0.40x)\n", pack.seconds / xz.seconds);
    std::printf("unpack / zstd -d  %.2fx  (goal at most 1.10x)\n", unpack.seconds / zstd.seconds);
    return true;
}
