// Patch sizes and speed, per pair of builds OLD NEW, grouped by the machine
// NEW's PE header names (i686, x86-64, other): the size of a patch from
// bsdiff, xdelta3 -9, zstd -19 --long --patch-from, HDiffPatch (hdiffz -m-6
// -SD -c-lzma2-9-16m, one thread), Zucchini with its raw patch packed by
// xz -9e, and ours: all that the patch SETUP.exe made by `packer setup NEW
// SETUP.exe --from OLD` adds to the stub (the encoder's plan decides), our
// patch alone, and each form the encoder can make forced (plain and with
// covers, each with the reference stage off and on): how far the plan's
// patch is above the least of them. Sums per architecture, and how far ours
// is under the smallest peer. Then the processor time, wall time and peak
// memory of making each patch, ours (the packer's command) and the peers',
// each measured by /usr/bin/time around the one process, the memory also
// per byte of OLD and NEW together; our encoder's time and memory in each
// form (in a child process), and our apply time against a full decode of
// NEW's container, each the best of repeated runs.
//
//   patch_bench STUB DIR            pairs DIR/NAME.old DIR/NAME.new (bench/make_patch_pairs)
//   patch_bench STUB OLD NEW [...]  pairs given one by one
// STUB is the SETUP stub the patch SETUP.exe is made from (SETUP-stub.exe).
// A peer that is not installed is left out (n/a): bsdiff, xdelta3, zstd and
// xz are looked up on PATH, hdiffz and zucchini in $PATCH_BENCH_PEERS
// (default /work/shared/peers) and then on PATH.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "best_seconds.h"
#include "buffer_stream.h"
#include "child_run.h"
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

const char* const kGroups[] = {"i686", "x86-64", "other"};

// A command's run as /usr/bin/time saw it: its processor time and peak memory.
struct ToolRun {
    int runs = 0;         // commands run so far
    bool failed = false;  // one of them failed or was not found
    double cpuSeconds = 0, wallSeconds = 0;
    long peakKib = 0;

    bool Ok() const { return runs > 0 && !failed; }
};

// The tools whose making is measured, in the order the table shows them.
enum Tool { kOurs, kHdiff, kZucchini, kBsdiff, kXdelta, kZstd, kTools };
const char* const kToolNames[kTools] = {"ours", "HDiffPatch", "Zucchini+xz", "bsdiff", "xdelta3", "zstd"};

// One pair's figures; a size of -1 is one that could not be made.
struct Row {
    std::string name;
    const char* group = "";                               // one of kGroups
    std::size_t oldSize = 0, newSize = 0, container = 0;  // OLD, NEW, and NEW's full container
    bool identical = false;
    bool patchOnly = false;  // ours is the patch alone: the packer takes no DLL as a game's build
    long long bsdiff = -1, xdelta = -1, zstd = -1, hdiff = -1, zucchini = -1, ours = -1;
    // Our patch as the plan makes it, and each form forced: plain and with
    // covers, the stage off and on (-1 where the pair has no stage).
    long long patch = -1, forms[2][2] = {{-1, -1}, {-1, -1}};
    ToolRun making[kTools];
    ChildRun encode, encodeForms[2][2];
    double apply = 0, decode = 0;

    // The least of the forms.
    long long LeastForm() const {
        long long least = -1;
        for (const auto& stage : forms)
            for (long long size : stage)
                if (size >= 0 && (least < 0 || size < least)) least = size;
        return least;
    }
};

// The stage switch where PatchOptions has one (ExeStage exeStage): forces the
// reference stage on or off and says true. Where it has not, every patch is
// the coding without the stage, and this says false.
template <class Options>
auto ForceExeStage(Options& options, bool on, int) -> decltype(options.exeStage, bool()) {
    using Stage = decltype(options.exeStage);
    options.exeStage = on ? Stage::kOn : Stage::kOff;
    return true;
}
template <class Options>
bool ForceExeStage(Options&, bool, long) {
    return false;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const fs::path& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The machine a PE image is built for, as a group name; "other" for
// anything else.
const char* GroupOf(const Bytes& image) {
    auto at = [&](std::size_t i) { return std::uint32_t(image[i]); };
    if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return kGroups[2];
    const std::uint32_t pe = at(0x3c) | at(0x3d) << 8 | at(0x3e) << 16 | at(0x3f) << 24;
    if (pe > image.size() - 6 || std::memcmp(&image[pe], "PE\0\0", 4) != 0) return kGroups[2];
    const std::uint32_t machine = at(pe + 4) | at(pe + 5) << 8;
    return machine == 0x14c ? kGroups[0] : machine == 0x8664 ? kGroups[1] : kGroups[2];
}

// The path of a peer's program: in $PATCH_BENCH_PEERS (default
// /work/shared/peers) when there, else the bare name for PATH.
std::string PeerPath(const std::string& name) {
    const char* dir = std::getenv("PATCH_BENCH_PEERS");
    const fs::path there = fs::path(dir ? dir : "/work/shared/peers") / name;
    return fs::exists(there) ? there.string() : name;
}

// Runs a command (looked up on PATH) quietly under /usr/bin/time, adding
// its processor time and its peak memory to `run`, which holds the larger
// peak of the commands it counts; -1 when it fails, else the size of the
// file it made at `made`.
long long ToolSize(const std::vector<std::string>& args, const fs::path& made, const fs::path& work, ToolRun& run) {
    const fs::path timing = work / "time.txt";
    std::string line = "/usr/bin/time -f '%U %S %M %e' -o '" + timing.string() + "' ";
    for (const std::string& a : args) line += "'" + a + "' ";
    std::error_code ec;
    fs::remove(made, ec);
    ++run.runs;
    if (std::system((line + ">/dev/null 2>&1").c_str()) != 0) {
        run.failed = true;
        return -1;
    }
    std::ifstream in(timing);
    double user = 0, system = 0, wall = 0;
    long peak = 0;
    if (!(in >> user >> system >> peak >> wall)) run.failed = true;
    run.cpuSeconds += user + system;
    run.wallSeconds += wall;
    run.peakKib = std::max(run.peakKib, peak);
    const auto size = fs::file_size(made, ec);
    return ec ? -1 : static_cast<long long>(size);
}

// Encodes in a child process, which writes the patch to `to`, so its peak
// memory is the encoder's own.
ChildRun EncodeInChild(const Bytes& oldData, const Bytes& newData, const PatchOptions& options, const fs::path& to) {
    return RunInChild(
        [&] { WriteFile(to, EncodePatch(oldData.data(), oldData.size(), newData.data(), newData.size(), options)); });
}

// Makes our patch with `options` into `patch`, checks that it rebuilds NEW
// and times its apply; false when it does not rebuild NEW.
bool EncodeAndApply(const Bytes& oldData, const Bytes& newData, const PatchOptions& options, const fs::path& work,
                    Bytes& patch, ChildRun& encode, double& apply) {
    const fs::path patchPath = work / "ours.patch";
    encode = EncodeInChild(oldData, newData, options, patchPath);
    patch = ReadFile(patchPath);
    Bytes out(newData.size() + 1);
    auto run = [&] {
        return ApplyPatch(oldData.data(), oldData.size(), patch.data(), patch.size(), out.data(), newData.size());
    };
    if (!encode.ok || !run() || !std::equal(newData.begin(), newData.end(), out.begin())) return false;
    apply = BestSeconds([&] { run(); });
    return true;
}

// Measures one pair into `row`; false when our patch or SETUP.exe fails.
bool Measure(const Pair& pair, const std::string& stub, const fs::path& work, Row& row) {
    const Bytes oldData = ReadFile(pair.oldPath), newData = ReadFile(pair.newPath);
    row.name = pair.name;
    row.group = GroupOf(newData);
    row.newSize = newData.size();
    // The packer refuses a base that is the new build: nothing to patch.
    row.identical = oldData == newData;
    if (row.identical) return true;
    std::fprintf(stderr, "patch_bench: %s\n", pair.name.c_str());

    row.oldSize = oldData.size();
    const fs::path tool = work / "tool.patch";
    row.bsdiff = ToolSize({"bsdiff", pair.oldPath, pair.newPath, tool.string()}, tool, work, row.making[kBsdiff]);
    row.xdelta = ToolSize({"xdelta3", "-9", "-e", "-f", "-s", pair.oldPath, pair.newPath, tool.string()}, tool, work,
                          row.making[kXdelta]);
    // zstd's window must reach over OLD and NEW together.
    int windowLog = 27;
    while (windowLog < 31 && (std::size_t(1) << windowLog) < oldData.size() + newData.size()) ++windowLog;
    row.zstd = ToolSize({"zstd", "-q", "-f", "-19", "--long=" + std::to_string(windowLog),
                         "--patch-from=" + pair.oldPath, pair.newPath, "-o", tool.string()},
                        tool, work, row.making[kZstd]);
    row.hdiff = ToolSize({PeerPath("hdiffz"), "-m-6", "-SD", "-c-lzma2-9-16m", "-p-1", "-d", "-f", pair.oldPath,
                          pair.newPath, tool.string()},
                         tool, work, row.making[kHdiff]);
    const fs::path raw = work / "zucchini.raw", packed = work / "zucchini.raw.xz";
    if (ToolSize({PeerPath("zucchini"), "-gen", pair.oldPath, pair.newPath, raw.string()}, raw, work,
                 row.making[kZucchini]) >= 0)
        row.zucchini = ToolSize({"xz", "-9e", "-f", "-k", "-T1", raw.string()}, packed, work, row.making[kZucchini]);

    Bytes patch;
    if (!EncodeAndApply(oldData, newData, PatchOptions{}, work, patch, row.encode, row.apply)) {
        std::printf("%s: our patch does not rebuild NEW\n", pair.name.c_str());
        return false;
    }
    row.patch = static_cast<long long>(patch.size());
    // Each form forced: the stage off, then on where the pair has one (its
    // patch carries the stage's version).
    for (int stage = 0; stage < 2; ++stage)
        for (int form = 0; form < 2; ++form) {
            PatchOptions options;
            if (!ForceExeStage(options, stage == 1, 0)) continue;
            options.form = form == 0 ? PatchForm::kPlain : PatchForm::kCovered;
            double apply = 0;
            if (!EncodeAndApply(oldData, newData, options, work, patch, row.encodeForms[stage][form], apply)) {
                std::printf("%s: our patch (a form forced) does not rebuild NEW\n", pair.name.c_str());
                return false;
            }
            if (stage == 1 && !patchfmt::HasStage(patch.at(3) >> 4)) break;
            row.forms[stage][form] = static_cast<long long>(patch.size());
        }

    Bytes container = PackContainer(newData.data(), newData.size());
    const std::size_t containerSize = row.container = container.size();
    container.resize(containerSize + payload::kSpareInputBytes);
    Bytes out(newData.size());
    row.decode = BestSeconds([&] {
        BufferStream destination(out.data());
        DecodePayloadFromMemory(container.data(), containerSize, destination);
    });

    // The packer's command as its own process: what the SETUP.exe adds to
    // the stub, and its time and memory.
    const fs::path setup = work / "SETUP.exe";
    const long long made = ToolSize(
        {BENCH_PACKER_PATH, "setup", pair.newPath, setup.string(), "--from", pair.oldPath, "--stub", stub, "--force"},
        setup, work, row.making[kOurs]);
    if (made < 0) {
        // The packer takes only a program as a game's build: a pair of DLLs
        // is measured by the encoder's patch alone.
        row.ours = row.patch;
        row.patchOnly = true;
        row.making[kOurs] = {1, !row.encode.ok, row.encode.cpuSeconds, row.encode.seconds, row.encode.peakKib};
        return true;
    }
    row.ours = made - static_cast<long long>(fs::file_size(stub));
    return row.ours >= 0;
}

std::string Size(long long size) { return size < 0 ? "n/a" : std::to_string(size); }

// The smallest of the peers' sizes and its tool's name; -1 when none ran.
long long SmallestPeer(const Row& row, const char*& peer) {
    long long smallest = -1;
    const std::pair<const char*, long long> peers[] = {{"bsdiff", row.bsdiff},
                                                       {"xdelta3", row.xdelta},
                                                       {"zstd", row.zstd},
                                                       {"HDiffPatch", row.hdiff},
                                                       {"Zucchini", row.zucchini}};
    for (const auto& [name, s] : peers)
        if (s >= 0 && (smallest < 0 || s < smallest)) {
            smallest = s;
            peer = name;
        }
    return smallest;
}

// How much smaller `size` is than `than`, in percent (negative: larger).
std::string Under(long long size, long long than) {
    if (size < 0 || than <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f%%", 100.0 * (1.0 - double(size) / double(than)));
    return text;
}

// The same in words: "12.3% under" or "4.5% over".
std::string UnderInWords(long long size, long long than) {
    if (size < 0 || than <= 0) return "n/a";
    const double under = 100.0 * (1.0 - double(size) / double(than));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%% %s", under >= 0 ? under : -under, under >= 0 ? "under" : "over");
    return text;
}

// How far the plan's patch is over the least of the forms, in percent.
std::string OverLeast(const Row& r) {
    const long long least = r.LeastForm();
    if (r.patch < 0 || least <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f%%", 100.0 * (double(r.patch) / double(least) - 1.0));
    return text;
}

// The smaller of a form with the stage off and on.
long long FormSize(const Row& r, int form) {
    const long long off = r.forms[0][form], on = r.forms[1][form];
    return on >= 0 && (off < 0 || on < off) ? on : off;
}

void PrintSizeRow(const Row& r) {
    const char* peer = "";
    const long long best = SmallestPeer(r, peer);
    char ours[48];
    std::snprintf(ours, sizeof ours, "%s (%.2f%%)", Size(r.ours).c_str(), 100.0 * double(r.ours) / double(r.newSize));
    std::printf("| %-22s | %9zu | %9zu | %8s | %8s | %8s | %8s | %8s | %-19s | %8s | %8s | %8s | %8s | %7s %-10s |\n",
                (r.name + (r.patchOnly ? " *" : "")).c_str(), r.newSize, r.container, Size(r.bsdiff).c_str(),
                Size(r.xdelta).c_str(), Size(r.zstd).c_str(), Size(r.hdiff).c_str(), Size(r.zucchini).c_str(), ours,
                Size(r.patch).c_str(), Size(FormSize(r, 0)).c_str(), Size(FormSize(r, 1)).c_str(), OverLeast(r).c_str(),
                Under(r.ours, best).c_str(), peer);
}

// Adds b to a, where a size that could not be made makes the sum one too.
void AddTo(long long& a, long long b) { a = a < 0 || b < 0 ? -1 : a + b; }

void PrintSizes(const std::vector<Row>& rows) {
    std::printf("| %-22s | %9s | %9s | %8s | %8s | %8s | %8s | %8s | %-19s | %8s | %8s | %8s | %8s | %-18s |\n", "pair",
                "new", "container", "bsdiff", "xdelta3", "zstd", "HDiff", "Zucch+xz", "ours (SETUP.exe)", "patch",
                "plain", "covered", "vs least", "ours under best");
    std::printf(
        "|------------------------|-----------|-----------|----------|----------|----------|----------|----------|--"
        "-------------------|----------|----------|----------|----------|--------------------|\n");
    for (const char* group : kGroups) {
        Row sum;
        sum.name = std::string("sum ") + group;
        sum.bsdiff = sum.xdelta = sum.zstd = sum.hdiff = sum.zucchini = sum.ours = sum.patch = 0;
        sum.forms[0][0] = sum.forms[0][1] = 0;
        bool any = false;
        for (const Row& r : rows) {
            if (r.group != group) continue;
            if (r.identical) {
                std::printf("| %-22s | %9zu | identical builds: no patch |\n", r.name.c_str(), r.newSize);
                continue;
            }
            PrintSizeRow(r);
            any = true;
            sum.newSize += r.newSize;
            sum.container += r.container;
            for (auto [to, from] : {std::pair{&sum.bsdiff, r.bsdiff},
                                    {&sum.xdelta, r.xdelta},
                                    {&sum.zstd, r.zstd},
                                    {&sum.hdiff, r.hdiff},
                                    {&sum.zucchini, r.zucchini},
                                    {&sum.ours, r.ours},
                                    {&sum.patch, r.patch},
                                    {&sum.forms[0][0], FormSize(r, 0)},
                                    {&sum.forms[0][1], FormSize(r, 1)}})
                AddTo(*to, from);
        }
        if (any) PrintSizeRow(sum);
    }
}

std::string Run(const ChildRun& run) {
    if (!run.ok) return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, "%6.2f s %6.2f cpu %4ld MiB", run.seconds, run.cpuSeconds, run.peakKib / 1024);
    return text;
}

void PrintSpeeds(const std::vector<Row>& rows) {
    static const char* const kForms[2][2] = {{"plain", "covered"}, {"plain, stage on", "covered, stage on"}};
    std::printf("| %-22s | %-28s |", "pair", "encode as planned");
    for (const auto& stage : kForms)
        for (const char* form : stage) std::printf(" %-28s |", form);
    std::printf(" %-9s | %-9s |\n|------------------------|------------------------------|", "apply", "decode");
    for (int i = 0; i < 4; ++i) std::printf("------------------------------|");
    std::printf("-----------|-----------|\n");
    for (const char* group : kGroups)
        for (const Row& r : rows) {
            if (r.group != group || r.identical) continue;
            std::printf("| %-22s | %-28s |", r.name.c_str(), Run(r.encode).c_str());
            for (const auto& stage : r.encodeForms)
                for (const ChildRun& run : stage) std::printf(" %-28s |", Run(run).c_str());
            std::printf(" %6.2f ms | %6.2f ms |\n", r.apply * 1e3, r.decode * 1e3);
        }
}

// Making each patch: processor seconds, peak MiB and peak bytes per byte of
// OLD and NEW together.
void PrintMaking(const std::vector<Row>& rows) {
    std::printf("| %-22s |", "pair");
    for (const char* name : kToolNames) std::printf(" %-26s |", name);
    std::printf("\n|------------------------|");
    for (int t = 0; t < kTools; ++t) std::printf("----------------------------|");
    std::printf("\n");
    for (const char* group : kGroups)
        for (const Row& r : rows) {
            if (r.group != group || r.identical) continue;
            std::printf("| %-22s |", r.name.c_str());
            for (const ToolRun& run : r.making) {
                if (!run.Ok()) {
                    std::printf(" %-26s |", "n/a");
                    continue;
                }
                char text[64];
                std::snprintf(text, sizeof text, "%.1f/%.1f s %ld MiB %.1f/B", run.cpuSeconds, run.wallSeconds,
                              run.peakKib / 1024, double(run.peakKib) * 1024 / double(r.oldSize + r.newSize));
                std::printf(" %-26s |", text);
            }
            std::printf("\n");
        }
}

void PrintGaps(const std::vector<Row>& rows) {
    for (const char* group : kGroups)
        for (const Row& r : rows) {
            if (r.group != group) continue;
            if (r.identical) {
                std::printf("%s: OLD and NEW are the same bytes\n", r.name.c_str());
                continue;
            }
            const char* peer = "";
            const long long best = SmallestPeer(r, peer);
            std::printf(
                "%s: ours %lld bytes is %s the smallest peer, %s %s; our patch %lld bytes, %s the least of "
                "the forms the encoder makes (%lld)\n",
                r.name.c_str(), r.ours, UnderInWords(r.ours, best).c_str(), peer, Size(best).c_str(), r.patch,
                UnderInWords(r.patch, r.LeastForm()).c_str(), r.LeastForm());
        }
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
    bool ok = true;
    std::vector<Row> rows;
    for (const Pair& pair : pairs) {
        Row row;
        if (Measure(pair, stub, work, row))
            rows.push_back(row);
        else
            ok = false;
    }
    std::error_code ec;
    fs::remove_all(work, ec);

    PrintSizes(rows);
    std::printf(
        "Sizes in bytes. ours: what the patch SETUP.exe adds to the stub (patch set, integrity record, resource\n"
        "entries; * the patch alone, for a pair of DLLs, which the packer does not take as a game's build).\n"
        "patch: our patch alone, as the encoder's plan makes it. plain / covered: that form forced, the smaller\n"
        "of the stage off and on. vs least: the planned patch against the least of the four forced forms.\n"
        "ours under best: against the smallest of bsdiff, xdelta3, zstd, HDiffPatch and Zucchini+xz (on a sum\n"
        "row, the smallest of their sums; n/a: not installed).\n\n");
    PrintMaking(rows);
    std::printf(
        "Making each patch, one process each under /usr/bin/time: processor / wall seconds (user and system,\n"
        "all threads), peak memory, and that peak per byte of OLD and NEW together. ours: `packer setup NEW OUT\n"
        "--from OLD`; Zucchini+xz: zucchini -gen and xz -9e of its patch (the larger peak of the two).\n\n");
    PrintSpeeds(rows);
    std::printf(
        "encode: our encoder in a child process, as planned and in each form forced, wall and processor\n"
        "time (all threads) and peak memory (n/a: the pair has no stage).\n"
        "apply: our planned patch to NEW in memory; decode: NEW's full container to memory.\n\n");
    PrintGaps(rows);
    return ok ? 0 : 1;
}
