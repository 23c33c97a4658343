// Patch sizes and speed: for each pair of builds OLD NEW, the size of NEW's
// full container and of a patch from bsdiff, xdelta3 -9, zstd --ultra -22
// --long=27 --patch-from, and ours: all that the patch SETUP.exe made by
// `packer setup NEW SETUP.exe --from OLD` adds to the stub (the patch set,
// the integrity record and the resource entries). Then our encoder's time
// and peak memory (in a child process) and our apply time against a full
// decode of NEW's container, each the best of repeated runs.
//
//   patch_bench STUB DIR            pairs DIR/NAME.old DIR/NAME.new (bench/make_patch_pairs)
//   patch_bench STUB OLD NEW [...]  pairs given one by one
// STUB is the SETUP stub the patch SETUP.exe is made from (SETUP-stub.exe).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "best_seconds.h"
#include "buffer_stream.h"
#include "child_run.h"
#include "cli.h"
#include "decoder.h"
#include "encoder.h"
#include "patch_decode.h"
#include "patch_encode.h"
#include "payload_format.h"
#include "stream.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Pair {
    std::string name, oldPath, newPath;
};

Bytes ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const fs::path& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// Runs a command (looked up on PATH) quietly; -1 when it fails, else the
// size of the file it made at `made`.
long long ToolSize(const std::vector<std::string>& args, const fs::path& made) {
    std::string line;
    for (const std::string& a : args) line += "'" + a + "' ";
    std::error_code ec;
    fs::remove(made, ec);
    if (std::system((line + ">/dev/null 2>&1").c_str()) != 0) return -1;
    const auto size = fs::file_size(made, ec);
    return ec ? -1 : static_cast<long long>(size);
}

// Encodes in a child process, which writes the patch to `to`, so its peak
// memory is the encoder's own.
ChildRun EncodeInChild(const Bytes& oldData, const Bytes& newData, const fs::path& to) {
    return RunInChild(
        [&] { WriteFile(to, EncodePatch(oldData.data(), oldData.size(), newData.data(), newData.size())); });
}

std::string Cell(long long size, std::size_t newSize) {
    if (size < 0) return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, "%lld (%.2f%%)", size, 100.0 * double(size) / double(newSize));
    return text;
}

// What the patch SETUP.exe from OLD to NEW adds to the stub, made by the
// packer's own command; -1 when it fails.
long long PatchSetupGrowth(const Pair& pair, const std::string& stub, const fs::path& work) {
    const fs::path setup = work / "SETUP.exe";
    std::ostringstream out, err;
    std::error_code ec;
    fs::remove(setup, ec);
    if (RunPacker({"setup", pair.newPath, setup.string(), "--from", pair.oldPath, "--stub", stub}, out, err, false) !=
        0) {
        std::fprintf(stderr, "%s: %s", pair.name.c_str(), err.str().c_str());
        return -1;
    }
    return static_cast<long long>(fs::file_size(setup) - fs::file_size(stub));
}

bool Bench(const Pair& pair, const std::string& stub, const fs::path& work, std::vector<std::string>& gaps) {
    const Bytes oldData = ReadFile(pair.oldPath), newData = ReadFile(pair.newPath);
    if (oldData == newData) {
        // The packer refuses a base that is the new build: nothing to patch.
        std::printf("| %-12s | %9zu | identical builds: no patch |\n", pair.name.c_str(), newData.size());
        gaps.push_back(pair.name + ": OLD and NEW are the same bytes\n");
        return true;
    }
    const fs::path patchPath = work / "ours.patch", tool = work / "tool.patch";

    const long long bsdiff = ToolSize({"bsdiff", pair.oldPath, pair.newPath, tool.string()}, tool);
    const long long xdelta =
        ToolSize({"xdelta3", "-9", "-e", "-f", "-s", pair.oldPath, pair.newPath, tool.string()}, tool);
    const long long zstd = ToolSize({"zstd", "-q", "-f", "--ultra", "-22", "--long=27", "--patch-from=" + pair.oldPath,
                                     pair.newPath, "-o", tool.string()},
                                    tool);

    const ChildRun encode = EncodeInChild(oldData, newData, patchPath);
    const Bytes patch = ReadFile(patchPath);
    Bytes out(newData.size() + 1);
    if (!encode.ok ||
        !ApplyPatch(oldData.data(), oldData.size(), patch.data(), patch.size(), out.data(), newData.size()) ||
        !std::equal(newData.begin(), newData.end(), out.begin())) {
        std::printf("%s: our patch does not rebuild NEW\n", pair.name.c_str());
        return false;
    }
    const double apply = BestSeconds(
        [&] { ApplyPatch(oldData.data(), oldData.size(), patch.data(), patch.size(), out.data(), newData.size()); });

    Bytes container = PackContainer(newData.data(), newData.size());
    const std::size_t containerSize = container.size();
    container.resize(containerSize + payload::kSpareInputBytes);
    const double decode = BestSeconds([&] {
        BufferStream destination(out.data());
        DecodePayloadFromMemory(container.data(), containerSize, destination);
    });

    const long long ours = PatchSetupGrowth(pair, stub, work);
    if (ours < 0) return false;
    long long smallest = -1;
    const char* peer = "";
    const std::pair<const char*, long long> peers[] = {{"bsdiff", bsdiff}, {"xdelta3", xdelta}, {"zstd", zstd}};
    for (const auto& [name, s] : peers)
        if (s >= 0 && (smallest < 0 || s < smallest)) {
            smallest = s;
            peer = name;
        }
    const double under = smallest > 0 ? 100.0 * (1.0 - double(ours) / double(smallest)) : 0;
    char gap[256];
    if (smallest < 0)
        std::snprintf(gap, sizeof gap, "%s: ours %lld bytes; no peer ran\n", pair.name.c_str(), ours);
    else
        std::snprintf(gap, sizeof gap,
                      "%s: ours %lld bytes (patch %zu + %lld of SETUP.exe) is %.1f%% %s the smallest peer, %s %lld\n",
                      pair.name.c_str(), ours, patch.size(), ours - static_cast<long long>(patch.size()),
                      under >= 0 ? under : -under, under >= 0 ? "under" : "over", peer, smallest);
    gaps.push_back(gap);
    std::printf(
        "| %-12s | %9zu | %9zu | %-18s | %-18s | %-18s | %-18s | %+6.1f%% | %5.2f s %5ld MiB | %6.2f ms "
        "| %6.2f ms |\n",
        pair.name.c_str(), newData.size(), containerSize, Cell(bsdiff, newData.size()).c_str(),
        Cell(xdelta, newData.size()).c_str(), Cell(zstd, newData.size()).c_str(), Cell(ours, newData.size()).c_str(),
        under, encode.seconds, encode.peakKib / 1024, apply * 1e3, decode * 1e3);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Pair> pairs;
    const std::string stub = argc > 1 ? argv[1] : "";
    --argc;
    ++argv;
    if (argc == 2 && fs::is_directory(argv[1])) {
        std::vector<fs::path> olds;
        for (const auto& entry : fs::directory_iterator(argv[1]))
            if (entry.path().extension() == ".old") olds.push_back(entry.path());
        std::sort(olds.begin(), olds.end());
        for (const fs::path& o : olds) {
            fs::path n = o;
            n.replace_extension(".new");
            if (fs::exists(n)) pairs.push_back({o.stem().string(), o.string(), n.string()});
        }
    } else if (argc >= 3 && argc % 2 == 1) {
        for (int i = 1; i + 1 < argc; i += 2)
            pairs.push_back({fs::path(argv[i + 1]).filename().string(), argv[i], argv[i + 1]});
    }
    if (pairs.empty() || !fs::is_regular_file(stub)) {
        std::fprintf(stderr, "usage: patch_bench STUB DIR | patch_bench STUB OLD NEW [OLD NEW...]\n");
        return 2;
    }
    const fs::path work = fs::temp_directory_path() / ("patch-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::printf("| %-12s | %9s | %9s | %-18s | %-18s | %-18s | %-18s | %7s | %-17s | %9s | %9s |\n", "pair", "new",
                "container", "bsdiff", "xdelta3 -9", "zstd -22 patch", "ours", "vs best", "encode time, peak", "apply",
                "decode");
    std::printf(
        "|--------------|-----------|-----------|--------------------|--------------------|--------------------|"
        "--------------------|---------|-------------------|-----------|-----------|\n");
    bool ok = true;
    std::vector<std::string> gaps;
    for (const Pair& pair : pairs) ok = Bench(pair, stub, work, gaps) && ok;
    std::error_code ec;
    fs::remove_all(work, ec);
    std::printf(
        "ours: what the patch SETUP.exe adds to the stub (patch set, integrity record, resource entries).\n"
        "vs best: how much smaller ours is than the smallest of bsdiff, xdelta3 and zstd.\n"
        "apply: our patch to NEW in memory; decode: NEW's full container to memory.\n\n");
    for (const std::string& gap : gaps) std::fputs(gap.c_str(), stdout);
    return ok ? 0 : 1;
}
