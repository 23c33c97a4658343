// The encoder alone on pairs of builds, quickly: for each pair OLD NEW, the
// patch EncodePatch makes (as planned, or one form forced), its format
// version, the seconds it took, and whether it rebuilds NEW. For measuring
// an encoder change on the table of kinds before and after it (patch_bench
// measures the peers and every form besides).
//
//   patch_sizes [--plain | --covered] OLD NEW [OLD NEW...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "patch_decode.h"
#include "patch_encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

int main(int argc, char** argv) {
    PatchOptions options;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--plain") == 0) options.form = PatchForm::kPlain, first = 2;
    if (argc > 1 && std::strcmp(argv[1], "--covered") == 0) options.form = PatchForm::kCovered, first = 2;
    if (argc - first < 2 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: patch_sizes [--plain | --covered] OLD NEW [OLD NEW...]\n");
        return 2;
    }
    bool ok = true;
    for (int i = first; i + 1 < argc; i += 2) {
        const Bytes old = ReadFile(argv[i]), now = ReadFile(argv[i + 1]);
        const auto start = std::chrono::steady_clock::now();
        const Bytes patch = EncodePatch(old.data(), old.size(), now.data(), now.size(), options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Bytes out(now.size() + 1);
        const bool rebuilt = ApplyPatch(old.data(), old.size(), patch.data(), patch.size(), out.data(), now.size()) &&
                             std::equal(now.begin(), now.end(), out.begin());
        ok = ok && rebuilt;
        std::printf("%s: %zu bytes, version %d, %.1f s%s\n", argv[i + 1], patch.size(), patch.at(3) >> 4, seconds,
                    rebuilt ? "" : ", DOES NOT REBUILD NEW");
    }
    return ok ? 0 : 1;
}
