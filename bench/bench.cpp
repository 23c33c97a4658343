// Prints pack and decode figures for one or more files: our container
// against zlib -9, lz4 -HC and zstd -19 on the same bytes, decoding timed as
// the best of repeated runs of at least half a second in all. Then the
// packer's own commands against `xz -9e` and `zstd -d` (versus_tools.h), with
// the first file as the one to pack.
//
//   bench [--tools-only] [--stub STUB] [--unpack-data PATH] [--zstd-level N] [FILE...]
//   (default FILE: Wine's wow64.dll, 1.3 MB)
//
// With --stub, it also times the publisher's command, `packer setup FILE
// OUT --stub STUB`, from reading to the renamed output, for each FILE that
// is a Windows program. --tools-only prints only the ratios to xz and zstd.
// --unpack-data names the data unpacked against zstd: a file, or a folder
// whose executables end to end make 64 MiB (default: Wine's 64-bit DLLs);
// --zstd-level the level zstd packs it at (default: zstd's own, 3).
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "cli.h"
#include "decoder.h"
#include "encoder.h"
#include "stream.h"
#include "versus_tools.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

void Row(const char* name, std::size_t in, std::size_t packed, double packSeconds, double decodeSeconds) {
    std::printf("| %-16s | %11zu | %6.2f%% | %9.1f | %9.0f |\n", name, packed, 100.0 * packed / in,
                in / packSeconds / 1e6, in / decodeSeconds / 1e6);
}

void Bench(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    Bytes data((std::istreambuf_iterator<char>(f)), {});
    Bytes out(data.size() + 65536);
    std::printf("\n%s: %zu bytes\n\n", path.c_str(), data.size());
    std::printf("| %-16s | %11s | %7s | %9s | %9s |\n", "format", "packed size", "ratio", "pack MB/s", "dec. MB/s");
    std::printf("|------------------|-------------|---------|-----------|-----------|\n");

    Bytes container;
    auto t0 = Clock::now();
    container = PackContainer(data.data(), data.size());
    double packSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    double dec = BestSeconds([&] {
        TReadOnlyMemoryStream src(container.data(), container.size());
        BufferStream dst(out.data());
        DecodePayload(src, dst);
    });
    if (std::memcmp(out.data(), data.data(), data.size()) != 0) std::printf("MISMATCH in our decoder\n");
    Row("container", data.size(), container.size(), packSeconds, dec);

    {
        uLongf bound = compressBound(uLong(data.size()));
        Bytes z(bound);
        t0 = Clock::now();
        compress2(z.data(), &bound, data.data(), uLong(data.size()), 9);
        packSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        dec = BestSeconds([&] {
            uLongf n = uLongf(out.size());
            uncompress(out.data(), &n, z.data(), bound);
        });
        Row("zlib -9", data.size(), bound, packSeconds, dec);
    }
    {
        Bytes z(std::size_t(LZ4_compressBound(int(data.size()))));
        t0 = Clock::now();
        int n = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(z.data()),
                                int(data.size()), int(z.size()), LZ4HC_CLEVEL_MAX);
        packSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        dec = BestSeconds([&] {
            LZ4_decompress_safe(reinterpret_cast<const char*>(z.data()), reinterpret_cast<char*>(out.data()), n,
                                int(out.size()));
        });
        Row("lz4 -12 (HC)", data.size(), std::size_t(n), packSeconds, dec);
    }
    {
        Bytes z(ZSTD_compressBound(data.size()));
        t0 = Clock::now();
        std::size_t n = ZSTD_compress(z.data(), z.size(), data.data(), data.size(), 19);
        packSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        ZSTD_DCtx* ctx = ZSTD_createDCtx();
        dec = BestSeconds([&] { ZSTD_decompressDCtx(ctx, out.data(), out.size(), z.data(), n); });
        ZSTD_freeDCtx(ctx);
        Row("zstd -19", data.size(), n, packSeconds, dec);
    }
}

constexpr const char* kWineDir = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";

// Wine's wow64.dll, the README's reference, or else the executable of
// Wine's whose size is nearest the game's (1,349,632 bytes).
std::string DefaultInput() {
    namespace fs = std::filesystem;
    constexpr double kGameSize = 1349632;
    std::error_code ec;
    const fs::path reference = fs::path(kWineDir) / "wow64.dll";
    if (fs::is_regular_file(reference, ec)) return reference.string();
    std::string best;
    double bestGap = 0;
    for (auto& e : fs::directory_iterator(kWineDir, ec)) {
        const auto ext = e.path().extension();
        if (ext != ".dll" && ext != ".exe") continue;
        const double gap = std::abs(double(e.file_size(ec)) - kGameSize);
        if (best.empty() || gap < bestGap) {
            best = e.path().string();
            bestGap = gap;
        }
    }
    return best;
}

// The best of three runs of the whole setup command.
void BenchSetup(const std::string& file, const std::string& stub) {
    const std::string out = (std::filesystem::temp_directory_path() / "bench-SETUP.exe").string();
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        std::ostringstream quiet, err;
        const auto start = Clock::now();
        if (packer::RunPacker({"setup", file, out, "--stub", stub}, quiet, err, false) != 0) {
            std::printf("packer setup: %s", err.str().c_str());
            return;
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::error_code ec;
    std::printf("packer setup %s (%ju bytes) -> %ju bytes: %.3f s (best of 3)\n", file.c_str(),
                std::uintmax_t(std::filesystem::file_size(file, ec)),
                std::uintmax_t(std::filesystem::file_size(out, ec)), best);
    std::filesystem::remove(out, ec);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool toolsOnly = false;
    std::string stub, unpackData = kWineDir;
    int zstdLevel = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--tools-only") {
            toolsOnly = true;
        } else if (arg == "--stub" && hasValue) {
            stub = argv[++i];
        } else if (arg == "--unpack-data" && hasValue) {
            unpackData = argv[++i];
        } else if (arg == "--zstd-level" && hasValue) {
            zstdLevel = std::atoi(argv[++i]);
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "bench: unknown option or missing value: %s\n", arg.c_str());
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) files.push_back(DefaultInput());
    if (files[0].empty()) {
        std::fprintf(stderr, "bench: no input file given and none found\n");
        return 2;
    }
    if (!toolsOnly)
        for (auto& f : files) Bench(f);
    if (!stub.empty())
        for (auto& f : files) BenchSetup(f, stub);
    return PrintToolRatios(BENCH_PACKER_PATH, files[0], unpackData, zstdLevel) ? 0 : 1;
}
