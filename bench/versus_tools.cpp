// Timing whole commands: each run is a child process with its output sent to
// a file, timed on the wall clock; its peak memory comes from wait4. The two
// commands of a comparison take turns, so a busy spell of the machine falls
// on both, and each keeps its best run.
#include "versus_tools.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;

// Each round runs both commands of a comparison once, so each count is also the number of runs
// each command's best is taken from.
constexpr int kPackRounds = 7;
constexpr int kUnpackRounds = 11;
// 64 << 20 is 67,108,864 bytes; MakeUnpackInput fails unless it writes exactly this many.
constexpr std::uintmax_t kUnpackInputSize = std::uintmax_t(64) << 20;

// Runs args (args[0] looked up on PATH) with stdout to stdoutPath, or to
// /dev/null when it is empty.
ChildRun Run(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
    // The pointers come from args' strings, which outlive the child's exec; the cast only fits
    // execvp's parameter type, and the list must end with nullptr.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return RunInChild([&] {
        // In the child, stdout goes to the file (created or truncated, mode 0644) and stderr to
        // /dev/null; the child exits with 127 if an open or the exec fails.
        const int out = open(stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0) _exit(127);
        dup2(out, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    });
}

// Starting at 1e9, the first Take sets both times. Times keep the minimum over rounds but peak
// memory keeps the maximum, so the printed peak is the largest any run reached.
struct Best {
    double seconds = 1e9;
    double cpuSeconds = 1e9;
    long peakKib = 0;
    void Take(const ChildRun& r) {
        seconds = std::min(seconds, r.seconds);
        cpuSeconds = std::min(cpuSeconds, r.cpuSeconds);
        peakKib = std::max(peakKib, r.peakKib);
    }
};

// Streams both files through byte iterators; they are equal only with the same length and the same
// bytes.
bool SameFiles(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), {}, std::istreambuf_iterator<char>(fb), {});
}

// The folder's .dll files, then its .exe files, each in name order, end to
// end up to kUnpackInputSize bytes.
bool MakeUnpackInput(const fs::path& dir, const fs::path& to) {
    std::error_code copied;
    // A plain file is used as it is, whatever its size.
    if (fs::is_regular_file(dir)) return fs::copy_file(dir, to, copied) && !copied;
    std::vector<fs::path> dlls, exes;
    std::error_code ec;
    // With ec, a folder that cannot be listed gives no entries, so nothing is written and the
    // result is false.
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
        // Reads in 1 MiB chunks capped by what is left: with 60 MiB written, a 10 MiB file adds
        // only 4 MiB, left reaches 0 and the outer loop stops.
        while (left > 0 && in) {
            in.read(buffer.data(), std::streamsize(std::min<std::uintmax_t>(buffer.size(), left)));
            out.write(buffer.data(), in.gcount());
            left -= std::uintmax_t(in.gcount());
        }
        if (left == 0) break;
    }
    // Fewer than 64 MiB of .dll and .exe files in all means failure.
    return left == 0 && out.good();
}

void PrintPair(const char* ours, const Best& a, const char* theirs, const Best& b) {
    std::printf("  %-36s %7.3f s  (processor %6.3f s)  %7ld KiB peak\n", ours, a.seconds, a.cpuSeconds, a.peakKib);
    std::printf("  %-36s %7.3f s  (processor %6.3f s)  %7ld KiB peak\n", theirs, b.seconds, b.cpuSeconds, b.peakKib);
    // Flushed so each pair appears while the later runs are still going.
    std::fflush(stdout);
}

bool Fail(const char* what) {
    std::printf("  %s\n", what);
    return false;
}

}  // namespace

bool PrintToolRatios(const std::string& packerPath, const std::string& packInput, const std::string& unpackData,
                     int zstdLevel) {
    // mkdtemp replaces the X's in place, so pattern then holds the new folder's path.
    char pattern[] = "/tmp/bench-XXXXXX";
    if (!mkdtemp(pattern)) return Fail("no temporary folder");
    const fs::path work = pattern;
    // Removes the work folder on every return, including each Fail.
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
        const ChildRun a = Run({packerPath, "pack", packInput, packed});
        // -c writes to stdout, which Run sends to xzOut; -k keeps the input.
        const ChildRun b = Run({"xz", "-9e", "-k", "-c", packInput}, xzOut);
        if (!a.ok) return Fail("packer pack failed");
        if (!b.ok) return Fail("xz -9e failed (is xz-utils installed?)");
        pack.Take(a);
        xz.Take(b);
    }
    PrintPair("packer pack", pack, "xz -9e", xz);

    const fs::path big = work / "executables.bin";
    std::printf("\nunpacking %s (zstd -%d):\n", unpackData.c_str(), zstdLevel);
    if (!MakeUnpackInput(unpackData, big)) return Fail("not 64 MiB of executables there, nor a file");
    const std::string container = (work / "executables.ovk").string(), zst = (work / "executables.zst").string();
    const std::string ourOut = (work / "ours.out").string(), zstdOut = (work / "zstd.out").string();
    // Both containers are made once, before and outside the timed rounds.
    if (!Run({packerPath, "pack", big.string(), container}).ok) return Fail("packer pack failed");
    if (!Run({"zstd", "-q", "-f", "-" + std::to_string(zstdLevel), big.string(), "-o", zst}).ok)
        return Fail("zstd failed (is zstd installed?)");
    const std::string zstdSyncOut = (work / "zstd-sync.out").string();
    Best unpack, zstd, zstdSync;
    for (int round = 0; round < kUnpackRounds; ++round) {
        // Each run writes a new file: what replacing the previous run's
        // output costs would depend on how much of it the file system has
        // written back by then.
        std::error_code ec;
        fs::remove(ourOut, ec);
        fs::remove(zstdOut, ec);
        fs::remove(zstdSyncOut, ec);
        const ChildRun a = Run({packerPath, "unpack", container, ourOut});
        const ChildRun b = Run({"zstd", "-d", "-q", "-f", zst, "-o", zstdOut});
        // The paths are passed as $0 and $1 rather than pasted into the script, so the shell does
        // not split them; the sync of the output is part of the time.
        const ChildRun c = Run({"sh", "-c", "zstd -d -q -f \"$0\" -o \"$1\" && sync \"$1\"", zst, zstdSyncOut});
        if (!a.ok || !b.ok || !c.ok) return Fail("an unpack failed");
        unpack.Take(a);
        zstd.Take(b);
        zstdSync.Take(c);
    }
    // Only the last round's outputs are compared with the input.
    if (!SameFiles(ourOut, big) || !SameFiles(zstdOut, big) || !SameFiles(zstdSyncOut, big))
        return Fail("MISMATCH: an unpacked file differs");
    PrintPair("packer unpack (flushes its output)", unpack, "zstd -d (leaves it to the system)", zstd);
    std::printf("  %-36s %7.3f s  (processor %6.3f s)\n", "zstd -d, then sync FILE", zstdSync.seconds,
                zstdSync.cpuSeconds);

    // A ratio below 1 means the packer was faster: 2.0 s against 5.0 s prints 0.40x.
    std::printf("\npack / xz -9e                 %.2fx  (goal at most 0.40x)\n", pack.seconds / xz.seconds);
    std::printf("unpack / zstd -d              %.2fx  wall, %.2fx processor  (goal at most 1.10x wall)\n",
                unpack.seconds / zstd.seconds, unpack.cpuSeconds / zstd.cpuSeconds);
    std::printf("unpack / zstd -d then sync    %.2fx  wall  (both outputs on the disk)\n",
                unpack.seconds / zstdSync.seconds);
    return true;
}
